// The application object: one instance per user, the services installed in order, the data
// folder of the build, translations, the compiled-in classification and fonts, the
// installation check, and the texts the service server sends.
#pragma once

#include "singleapplication.h"

#include <QIcon>

class ShortcutMap;

class ZerezApplication : public SingleApplication
{
    Q_OBJECT

public:
    ZerezApplication(int &argc, char **argv);
    ~ZerezApplication() override;

    static ZerezApplication *instance() { return s_instance; }
    ShortcutMap *shortcuts() const { return m_shortcuts; }

    void initialize();
    // The program's texts in the chosen language, English when it has none; Qt's own texts.
    static void loadTranslations();
    // The program's icon in the sizes a window system takes (none above 128 pixels).
    static QIcon programIcon();
    // "-n" after the program name: analysis engines run at normal priority. Other arguments are files.
    static void applyCommandLine(const QStringList &arguments);
    // The installation check; shows its own error. The reason is empty when the check passes.
    bool sanityCheck();
    static QString installationProblem();

    void onlineServerError(const QString &text);
    void onlineServerMessage(const QString &text);
    // Shown at once, or after the modal dialog in front has closed (retried every interval).
    static void showServerError(const QString &text);
    static void showServerMessage(const QString &text);
    // The delay before a text held back by a modal dialog is tried again (tests shorten it).
    static void setRetryInterval(int milliseconds);

signals:
    void openFile(const QString &path);
    void ready();

protected:
    bool event(QEvent *event) override;

private:
    ShortcutMap *m_shortcuts = nullptr;
    static ZerezApplication *s_instance;
};
