// A test helper: a private home folder with the engine's data folders, handed to engine programs
// started while it lives.
#pragma once

#include <string>

class EngineHome
{
public:
    EngineHome();
    ~EngineHome();
    // "<home>/Documents/TORVEX Zerez/" + sub-folder with its trailing "/".
    std::string Folder(const char *sub) const;
    const std::string &Root() const { return m_home; }

private:
    std::string m_home;
    std::string m_savedHome;
    bool m_hadHome = false;
};

std::string ReadFile(const std::string &path);
// True when a PGN autosave file ("...-auto.pgn") lies anywhere below the folder.
bool AnyAutosaveFileBelow(const std::string &folder);
void WriteFile(const std::string &path, const std::string &bytes);
