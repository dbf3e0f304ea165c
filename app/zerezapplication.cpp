#include "zerezapplication.h"

#include "clipboard.h"
#include "passworddialog.h"
#include "shellmessages.h"
#include "shortcutmap.h"

#include <configuration.h>
#include <bookdialog.h>
#include <database.h>
#include <eboardplatform.h>
#include <enginedialog.h>
#include <engineservices.h>
#include <fontawesome.h>
#include <game.h>
#include <log.h>
#include <onlineserver.h>
#include <messagedialog.h>
#include <openingindexfile.h>
#include <openingindexsize.h>
#include <palette.h>
#include <pathdialog.h>
#include <pathedit.h>
#include <paths.h>
#include <services.h>
#include <setupboardwidget.h>
#include <tabwidget.h>
#include <torvexhelper.h>
#include <webpage.h>
#include <zerezbasedecompress.h>

#include <QDir>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QFontDatabase>
#include <QIcon>
#include <QLocale>
#include <QPixmap>
#include <QStandardPaths>
#include <QTimer>
#include <QToolTip>
#include <QTranslator>

ZerezApplication *ZerezApplication::s_instance = nullptr;

namespace {

int g_retryInterval = 10000;

} // namespace

ZerezApplication::ZerezApplication(int &argc, char **argv)
    : SingleApplication(argc, argv)
{
    s_instance = this;
    qRegisterMetaType<Database *>("Database*");
    if (!hasAnotherInstance())
        initialize();
}

ZerezApplication::~ZerezApplication()
{
    if (ShortcutMap::application() == m_shortcuts)
        ShortcutMap::setApplication(nullptr);
    delete m_shortcuts;
    if (s_instance == this)
        s_instance = nullptr;
}

void ZerezApplication::setRetryInterval(int milliseconds)
{
    g_retryInterval = milliseconds;
}

QIcon ZerezApplication::programIcon()
{
    // An X server takes a window's icons in one request, which the full picture would exceed.
    const QPixmap picture(QStringLiteral(":/images/icon.png"));
    QIcon icon;
    for (const int side : {16, 24, 32, 48, 64, 128})
        icon.addPixmap(picture.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    return icon;
}

void ZerezApplication::initialize()
{
    m_shortcuts = new ShortcutMap;
    ShortcutMap::setApplication(m_shortcuts);
    setOrganizationName(QStringLiteral("torvex"));
    setOrganizationDomain(QStringLiteral(TQP_ORGANIZATION_DOMAIN));
    setApplicationName(QStringLiteral("QuillonPro"));
    // Every window and dialog without an icon of its own shows the program's.
    setWindowIcon(programIcon());
    // The user's own shortcuts, once the settings store is named.
    m_shortcuts->restore();
    Paths::setDataRoot(Paths::dataRootFor(applicationDirPath()));

    Services::add(new Configuration);
    Services::add(new Log);
    // From here on the analysis cache and the helper's text client (game evaluations and
    // annotations) are made on first use; the position client starts its helper at once.
    installEngineServices();
    Services::add(new TorvexHelper(nullptr, TorvexHelper::PositionRequests));
    Services::setFactory<Clipboard>([] { return new Clipboard; });
    // On a desktop the pages go to its launcher as the toolkit would hand them, watched so
    // that a launcher finding no browser is reported.
    if (platformName() == QLatin1String("xcb") || platformName() == QLatin1String("wayland")) {
        const QString launcher = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
        if (!launcher.isEmpty())
            WebPage::installBrowserLauncher(launcher);
    }
    Configuration *settings = Services::configuration();
    const QString cache = settings->localValue(QStringLiteral("Paths/cache")).toString();
    if (!cache.isEmpty() && QFileInfo(cache).isDir())
        Paths::setCacheRoot(cache);
    const QString documents = settings->localValue(QStringLiteral("Paths/documents")).toString();
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        Paths::setDocumentRoot(documents);
    loadTranslations();
    applyCommandLine(arguments());
    Game::loadEcoFile(QStringLiteral(":/data/eco/quillon.eco"));
    QFontDatabase::addApplicationFont(QStringLiteral(":/data/fonts/figurine.otf"));
    FontAwesome::registerFont();
    Palette::initializeColors();
    TabWidget::setShortcutLookup([this](ActionKey key) { return m_shortcuts->shortcut(Action(key)); });
    SetupBoardWidget::setShortcutLookup([this](ActionKey key) { return m_shortcuts->shortcut(Action(key)); });
    EboardPlatform::setBeep([] { QApplication::beep(); });
    OpeningIndexFile::install();
    EngineDialog::installRunner();
    BookDialog::installRunner();
    ZerezBaseDecompress::setPasswordProvider(&PasswordDialog::ask);
    PathEdit::Choosers choosers;
    choosers.selectFile = &MessageDialog::selectFile;
    choosers.saveFile = [](const QString &filter, const QString &caption, const QString &category, const QString &folder) {
        return MessageDialog::saveFile(filter, caption, category, folder);
    };
    choosers.selectExecutable = &MessageDialog::selectExecutable;
    choosers.selectDirectory = &MessageDialog::selectDirectory;
    choosers.selectDirectories = &PathDialog::selectFolders;
    PathEdit::setChoosers(choosers);
    if (OnlineServer *server = OnlineServer::service()) {
        connect(server, &OnlineServer::serverError, this, &ZerezApplication::onlineServerError, Qt::QueuedConnection);
        connect(server, &OnlineServer::serverMessage, this, &ZerezApplication::onlineServerMessage, Qt::QueuedConnection);
    }
}

void ZerezApplication::applyCommandLine(const QStringList &arguments)
{
    for (const QString &argument : arguments.mid(1))
        if (argument == QLatin1String("-n"))
            Services::configuration()->setValue(Configuration::lowerEnginePriority, false);
}

void ZerezApplication::loadTranslations()
{
    const QString code = Services::configuration()->languageCode();
    auto *ours = new QTranslator(qApp);
    const auto load = [ours](const QString &language) {
        return ours->load(QStringLiteral("%1/lang/%2.qm").arg(Paths::dataRoot(), language))
            || ours->load(QStringLiteral(":i18n/%1.qm").arg(language));
    };
    // A language without a file of its own, the C locale included, gets the English texts
    // with their plural forms ("1 game", not "1 games").
    if (load(code) || load(QStringLiteral("en")))
        installTranslator(ours);
    else {
        Services::log()->warning(LogArea::Resources, QStringLiteral("cannot load TQP translation"));
        delete ours;
    }
    auto *qt = new QTranslator(qApp);
    if (qt->load(QStringLiteral(":i18n/qt/qt_%1.qm").arg(code))
        || qt->load(QStringLiteral("qt_%1").arg(code), QStringLiteral("/usr/share/qt6/translations")))
        installTranslator(qt);
    else {
        Services::log()->warning(LogArea::Resources, QStringLiteral("cannot load Qt translation"));
        delete qt;
    }
}

QString ZerezApplication::installationProblem()
{
    const QString root = Paths::dataRoot();
    if (!QFileInfo(root).isDir())
        return tr("Data folder is missing.");
    const QFileInfo index(root + QStringLiteral("/eco/openings.idx"));
    if (!index.isFile())
        return tr("Opening index file is missing.");
    if (index.size() != OpeningIndexFileSize)
        return tr("Opening index file has wrong size (%L1 bytes).").arg(index.size());
    if (Paths::toolPath(Paths::Helper).isEmpty())
        //: The helper file is an extra utility run by TQP in the background
        return tr("Helper file is missing.");
    if (!QFileInfo(root + QStringLiteral("/helper/TQPPro-LocalBook.qlb")).isFile())
        return tr("Local book is missing.");
    return {};
}

bool ZerezApplication::sanityCheck()
{
    const QString problem = installationProblem();
    if (problem.isEmpty())
        return true;
    const QString text = tr("The installation of TORVEX Quillon Pro is damaged. Please reinstall the program.");
    ShellMessages::error(text + QStringLiteral("\n\n") + problem, tr("Error"));
    return false;
}

bool ZerezApplication::event(QEvent *event)
{
    if (event->type() == QEvent::FileOpen) {
        if (!activate())
            return true;
        const QString path = static_cast<QFileOpenEvent *>(event)->file();
        if (!path.startsWith(QLatin1Char('-')))
            emit openFile(path);
        return true;
    }
    // Activation brings the window forward, but never over the application's own pop-ups: without
    // a window manager, the grab of an opening menu or combo list activates the application too.
    if (event->type() == QEvent::ApplicationActivate && !activePopupWidget() && !QToolTip::isVisible())
        activate();
    return SingleApplication::event(event);
}

void ZerezApplication::onlineServerError(const QString &text)
{
    showServerError(text);
}

void ZerezApplication::onlineServerMessage(const QString &text)
{
    showServerMessage(text);
}

void ZerezApplication::showServerError(const QString &text)
{
    if (activeModalWidget()) {
        QTimer::singleShot(g_retryInterval, qApp, [text] { showServerError(text); });
        return;
    }
    // The server's text is shown as text, never as markup of its own.
    ShellMessages::warning(QStringLiteral("<html><body>%1<br>%2</body></html>")
                               .arg(tr("Error message from online server:"), text.toHtmlEscaped()),
        tr("Error"), Qt::RichText);
}

void ZerezApplication::showServerMessage(const QString &text)
{
    if (activeModalWidget()) {
        QTimer::singleShot(g_retryInterval, qApp, [text] { showServerMessage(text); });
        return;
    }
    ShellMessages::information(text, tr("Message from online server"), Qt::PlainText);
}
