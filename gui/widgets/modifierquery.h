// The keyboard modifiers held at this moment, asked of the window system. Tests put their
// own answer in place, since an offscreen platform reports no keys.
#pragma once

#include <Qt>

#include <functional>

class ModifierQuery
{
public:
    static Qt::KeyboardModifiers current();
    static bool altHeld() { return current() & Qt::AltModifier; }
    // An empty function restores the window system's answer.
    static void setQuery(std::function<Qt::KeyboardModifiers()> query);
};
