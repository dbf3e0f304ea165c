#!/usr/bin/env python3
"""Fills the English plural forms of a translation file made by `lupdate -pluralonly`.

Each numerus text gets its singular and its plural; texts already filled keep their forms.
Run it after lupdate has added new plural texts, then read the result before committing:
    lupdate -pluralonly -recursive app gui core -ts resources/lang/en.ts -no-obsolete -locations none
    resources/lang/fillplurals.py resources/lang/en.ts
"""
import re
import sys
import xml.etree.ElementTree as ET

# Plural nouns after the count and their singular.
IRREGULAR = {"inaccuracies": "inaccuracy", "threads": "thread", "thread": "thread"}


def singular(word):
    if word in IRREGULAR:
        return IRREGULAR[word]
    if word.endswith("ies"):
        return word[:-3] + "y"
    if re.search(r"(ch|sh|ss|x)es$", word):
        return word[:-2]
    if word.endswith("s") and not word.endswith("ss"):
        return word[:-1]
    return word


def forms(source):
    one = re.sub(r"(%L?n)(\s+)(?:(selected|other|extra)\s+)?([A-Za-z]+)",
                 lambda m: m.group(1) + m.group(2) + (m.group(3) + " " if m.group(3) else "") + singular(m.group(4)),
                 source, count=1)
    one = one.replace("(s)", "")
    many = source.replace("(s)", "s")
    # "%n engine thread running": the noun comes second and the source is the singular.
    if one == source and "thread running" in source:
        many = source.replace("thread running", "threads running")
    return one, many


def main(path):
    tree = ET.parse(path)
    for message in tree.iter("message"):
        if message.get("numerus") != "yes":
            continue
        translation = message.find("translation")
        parts = translation.findall("numerusform")
        if all(p.text for p in parts) and translation.get("type") != "unfinished":
            continue
        one, many = forms(message.find("source").text)
        for p in parts:
            translation.remove(p)
        for text in (one, many):
            ET.SubElement(translation, "numerusform").text = text
        translation.attrib.pop("type", None)
    ET.indent(tree, "    ")
    with open(path, "w", encoding="utf-8") as out:
        out.write('<?xml version="1.0" encoding="utf-8"?>\n<!DOCTYPE TS>\n')
        out.write(ET.tostring(tree.getroot(), encoding="unicode"))
        out.write("\n")


if __name__ == "__main__":
    main(sys.argv[1])
