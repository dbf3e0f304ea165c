// The program's start, run and shut-down: the main of QuillonPro, and of the build that tests run
// with nobody to answer its boxes (tests/scripted/scriptedmain.cpp).
#pragma once

int runQuillonPro(int &argc, char **argv);
