// libFuzzer target for what the service server sends: the connect, services and query replies of
// the session, the service lines and book answers of the online books, the tablebase's move list
// and best line, and the scrambled texts. The first byte picks the reader.
#include <cstddef>
#include <cstdint>

#include <QCoreApplication>

#include "bookquery.h"
#include "commands.h"
#include "configuration.h"
#include "encryption.h"
#include "onlineserver.h"
#include "services.h"
#include "tablebasequery.h"

namespace {

// The session's readers, driven without any request: with online information off, an ended
// session asks for no new log-in.
class FuzzServer : public OnlineServer
{
public:
    using OnlineServer::parseConnection;
    using OnlineServer::parseQuery;
    using OnlineServer::parseServices;
};

struct Fixture
{
    Fixture()
    {
        Board::initialize();
        Services::configuration()->setValue(Configuration::advancedOnlineInformation, false);
        server = new FuzzServer;
        Services::add(static_cast<OnlineServer *>(server));
        words.serverCommands();
        book = new BookQuery;
        tablebase = new TablebaseQuery;
        line = new TablebaseLineQuery;
    }

    int argc = 1;
    char name[8] = "fuzzer";
    char *argv[2] = {name, nullptr};
    QCoreApplication application {argc, argv};
    FuzzServer *server = nullptr;
    Commands words;
    BookQuery *book = nullptr;
    TablebaseQuery *tablebase = nullptr;
    TablebaseLineQuery *line = nullptr;
    const Board start = Board::p_standardBoard;
    const Board black {QStringLiteral("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1")};
    const Board endgame {QStringLiteral("8/8/8/4k3/8/8/8/3QK3 w - - 0 60")};
    const Board blackEndgame {QStringLiteral("3qk3/8/8/8/8/8/8/4K3 b - - 0 60")};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Fixture *f = new Fixture;
    if (size < 1)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    switch (data[0] % 6) {
    case 0:
        f->server->parseConnection(text);
        break;
    case 1:
        f->server->parseServices(text);
        f->book->updateServices();
        f->book->bookNames();
        f->book->urlForPosition(f->start);
        break;
    case 2:
        // A resync answer would send a request; the rest of the reader stays reachable.
        if (!text.trimmed().startsWith(f->words[Commands::ResyncAnswer]))
            f->server->parseQuery(text, f->book);
        break;
    case 3:
        BookQuery::parseBook(text);
        f->book->parseResponse(text, f->start);
        f->book->parseResponse(text, f->black);
        break;
    case 4:
        for (const Board *board : {&f->endgame, &f->blackEndgame}) {
            f->tablebase->setTablebaseContent(text, *board);
            f->tablebase->evaluation();
            f->tablebase->bestMove();
            Tablebase *tb = f->tablebase->tablebase();
            for (int i = 0; i < tb->moveCount(); ++i)
                tb->moveEvaluation(i);
            TablebaseLineQuery::stringToMoves(text, *board);
            f->line->parseResponse(text, *board);
        }
        break;
    default:
        Encryption::decrypt(text);
        Encryption::encryptUrl(Encryption::decryptUrl(size, text).size(), text);
        break;
    }
    return 0;
}
