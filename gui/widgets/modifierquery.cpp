/*
 * Asks Qt for the modifier keys held right now, unless a replacement function is set to answer
 * instead.
 */
#include "modifierquery.h"

#include <QGuiApplication>

namespace {
std::function<Qt::KeyboardModifiers()> g_query;
}

Qt::KeyboardModifiers ModifierQuery::current()
{
    return g_query ? g_query() : QGuiApplication::queryKeyboardModifiers();
}

void ModifierQuery::setQuery(std::function<Qt::KeyboardModifiers()> query)
{
    g_query = std::move(query);
}
