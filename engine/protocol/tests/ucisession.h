// A test helper: one engine child past its "uci" handshake, and readers of its answers.
#pragma once

#include "uciprocess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The move of the "bestmove" line among lines, or "" when there is none.
inline std::string BestMoveOf(const std::vector<std::string> &lines)
{
    for (const std::string &line : lines)
        if (line.rfind("bestmove ", 0) == 0) {
            const size_t end = line.find(' ', 9);
            return line.substr(9, end == std::string::npos ? std::string::npos : end - 9);
        }
    return "";
}

inline bool Contains(const std::vector<std::string> &lines, const std::string &text)
{
    for (const std::string &line : lines)
        if (line == text)
            return true;
    return false;
}

// Starts an engine and completes the "uci" handshake.
struct Session
{
    explicit Session(const std::string &program)
        : engine(program)
    {
        engine.sendLine("uci");
        ok = engine.readUntil("uciok", handshake);
    }
    // Sends the lines, then "isready"; returns everything up to "readyok".
    std::vector<std::string> exchange(const std::vector<std::string> &lines)
    {
        for (const std::string &line : lines)
            engine.sendLine(line);
        engine.sendLine("isready");
        std::vector<std::string> out;
        EXPECT_TRUE(engine.readUntil("readyok", out));
        return out;
    }
    UciProcess engine;
    std::vector<std::string> handshake;
    bool ok = false;
};
