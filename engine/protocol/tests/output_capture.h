// A test helper: collects the engine's protocol output (UciOut) while it lives.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

class OutputCapture
{
public:
    OutputCapture();
    ~OutputCapture();
    // The lines written so far (the capture goes on).
    std::vector<std::string> Lines();
    bool Has(const std::string &line) { return Count(line) > 0; }
    int Count(const std::string &line);

private:
    FILE *m_saved;
    FILE *m_file;
};
