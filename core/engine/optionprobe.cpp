// Learning an engine by running it once: its name, author and options.
#include "enginedata.h"

#include "outputlines.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

namespace {

// Shared by all probes; zero or less selects the built-in limit.
int g_probeTimeLimit = 0;

int probeTimeLimit()
{
    return g_probeTimeLimit > 0 ? g_probeTimeLimit : EngineData::probeTimeLimitMs;
}

} // namespace

void EngineData::setProbeTimeLimit(int ms)
{
    g_probeTimeLimit = ms;
}

// Takes one line of the engine's answer to "uci" and stores what it tells; lines of other kinds
// are ignored once a name is known.
void EngineData::handleProbeLine(const QString &line)
{
    if (line.startsWith(QLatin1String("id name"))) {
        setOriginalName(line.mid(7).trimmed());
    } else if (line.startsWith(QLatin1String("id author"))) {
        m_author = line.mid(9).trimmed();
    } else if (line.startsWith(QLatin1String("option"))) {
        EngineOption option = EngineOption::fromUciString(line);
        // A value configured for this option name replaces the current value the engine reported,
        // so the user's settings survive a new probe.
        const auto configured = m_configured.constFind(option.name());
        if (option.isValid() && configured != m_configured.cend())
            option.setCurrent(configured.value());
        addOption(option);
    } else if (m_originalName.isEmpty()) {
        // Some engines print their name after a banner on the same line.
        static const QString marker = QStringLiteral("id name ");
        const qsizetype start = line.indexOf(marker);
        if (start < 0)
            return;
        const qsizetype from = start + marker.size();
        const qsizetype next = line.indexOf(marker, from);
        // The name ends at a second marker if there is one: "Banner id name Alpha id name Beta"
        // gives "Alpha".
        setOriginalName(line.mid(from, next < 0 ? -1 : next - from).trimmed());
    }
}

bool EngineData::retrieveOptionList()
{
    if (m_optionsRetrieved)
        return true;
    // A program that cannot be started returns below before m_optionsRetrieved is set, so a later
    // call tries again.
    m_options.clear();
    if (m_executable.isEmpty())
        return false;

    // The clock starts before the process, so the time spent on starting also counts against the
    // limit in the loop.
    const int limit = probeTimeLimit();
    QElapsedTimer clock;
    clock.start();
    QProcess process;
    process.setReadChannel(QProcess::StandardOutput);
    process.setStandardErrorFile(QProcess::nullDevice());
    process.setWorkingDirectory(directory());
    // The program by its absolute path with no arguments: no shell reads the path, and the working
    // directory does not change what a relative one names.
    process.start(QFileInfo(m_executable).absoluteFilePath(), QStringList(), QIODevice::ReadWrite);
    if (!process.waitForStarted(limit))
        return false;
    process.write("uci\n");

    OutputLineSplitter output;
    bool complete = false;
    bool timedOut = false;
    while (!complete) {
        const qint64 left = limit - clock.elapsed();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        // Each wait is capped by the silence limit as well as the time left, so a quiet engine
        // ends the probe early. Output is read even after a failed wait, since an engine that has
        // just ended may have left some.
        const bool arrived = process.waitForReadyRead(int(qMin<qint64>(left, probeSilenceMs)));
        for (const QString &line : output.split(process.readAllStandardOutput())) {
            if (line.startsWith(QLatin1String("uciok"))) {
                complete = true;
                break;
            }
            handleProbeLine(line);
        }
        if (!arrived && !complete) {
            // Ended, silent for too long, or out of time.
            timedOut = process.state() != QProcess::NotRunning && clock.elapsed() >= limit;
            break;
        }
    }

    // An engine that answered in time gets a second to quit by itself; one that timed out is
    // killed at once.
    if (!timedOut)
        process.write("quit\n");
    if (timedOut || !process.waitForFinished(1000)) {
        process.kill();
        process.waitForFinished(1000);
    }
    m_optionsRetrieved = true;
    // An engine that went silent or ended without "uciok" still counts, provided it gave its name.
    return !timedOut && !m_originalName.isEmpty();
}

void EngineData::detectEngine(const QString &executable)
{
    // The probe fills a separate object, so a failure leaves this one empty and not half filled.
    EngineData detected;
    detected.setExecutable(executable);
    *this = detected.retrieveOptionList() ? detected : EngineData();
}
