/*
 * Swaps engine::UciOut for a temporary file on construction and puts the old stream back on
 * destruction, so that output written in between can be read back as lines.
 */
#include "output_capture.h"

#include "ucioutput.h"

OutputCapture::OutputCapture()
    : m_saved(engine::UciOut)
    , m_file(std::tmpfile())
{
    engine::UciOut = m_file;
}

OutputCapture::~OutputCapture()
{
    engine::UciOut = m_saved;
    if (m_file)
        std::fclose(m_file);
}

std::vector<std::string> OutputCapture::Lines()
{
    std::vector<std::string> lines;
    if (!m_file)
        return lines;
    std::fflush(m_file);
    const long end = std::ftell(m_file);
    std::rewind(m_file);
    std::string line;
    for (long i = 0; i < end; ++i) {
        const int c = std::fgetc(m_file);
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (c != EOF) {
            line += char(c);
        }
    }
    // A stream open for update needs a repositioning call between a read and the next write, and
    // new output must follow the old.
    std::fseek(m_file, end, SEEK_SET);
    return lines;
}

int OutputCapture::Count(const std::string &line)
{
    int n = 0;
    for (const std::string &l : Lines())
        n += l == line;
    return n;
}
