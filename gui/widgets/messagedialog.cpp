/*
 * Shows message boxes, questions and file choosers, and remembers a folder per category. Where
 * MessageScript::current() gives a script, the request goes to it and its answer is translated
 * into what the dialog would have returned; otherwise the dialog runs modally. Boxes pass through
 * run, choosers through openChooser, folderChooser or runSaveChooser. Most select methods start
 * from defaultPath and pass their result to setDefaultPath, which ignores the empty path of a
 * cancelled chooser.
 */
#include "messagedialog.h"

#include "longmessagedialog.h"
#include "messagescript.h"

#include <configuration.h>
#include <services.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QOperatingSystemVersion>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QTreeView>

#include <algorithm>

// Boxes currently open, keyed by their text; show uses it to avoid stacking the same message
// twice.
QMap<QString, QMessageBox *> MessageDialog::m_activeMessages;

namespace {

const QString PathsGroup = QStringLiteral("Paths/");

// macOS 26 shows boxes and choosers badly as sheets of a parent window: none gets a parent there.
bool parentless()
{
    // The system cannot change while the program runs, so it is asked once.
    static const bool noParent = QOperatingSystemVersion::currentType() == QOperatingSystemVersion::MacOS
        && QOperatingSystemVersion::current().majorVersion() == 26;
    return noParent;
}

QVariant storedValue(const QString &name, const QVariant &defaultValue)
{
    // storeValue picks its store by the same test; the two must agree, or a remembered folder
    // would be written to one place and looked up in another.
    if (Configuration *configuration = Services::configuration())
        return configuration->localValue(name, defaultValue);
    return QSettings().value(name, defaultValue);
}

void storeValue(const QString &name, const QVariant &value)
{
    if (Configuration *configuration = Services::configuration())
        configuration->setLocalValue(name, value);
    else
        QSettings().setValue(name, value);
}

// The folder a chooser opens in: the start name itself, or the folder holding it.
QString startFolder(const QString &start)
{
    const QFileInfo info(start);
    // "/data/games/a.pgn" gives "/data/games", while an existing folder or an empty start comes
    // back unchanged.
    return info.isDir() || start.isEmpty() ? start : info.absolutePath();
}

// A scripted chooser's names as the chooser would give them: absolute paths.
QStringList chosenPaths(const MessageScript::Answer &answer, const QString &start)
{
    QStringList paths;
    // Any other kind of answer counts as a cancelled chooser, for which callers expect an empty
    // list.
    if (answer.kind != MessageScript::Answer::Names)
        return paths;
    const QDir folder(startFolder(start));
    for (const QString &name : answer.names) {
        // Relative names are resolved against the start folder and absolute ones are kept: with
        // "/data/games", the name "../b.pgn" becomes "/data/b.pgn".
        if (!name.isEmpty())
            paths.append(QDir::cleanPath(folder.absoluteFilePath(name)));
    }
    return paths;
}

QString firstEntry(const QString &filter)
{
    // Entries are separated by ";;", so "Text (*.txt);;All files (*.*)" gives "Text (*.txt)".
    return filter.section(QStringLiteral(";;"), 0, 0);
}

MessageScript::Request chooserRequest(MessageScript::Request::Kind kind, const QString &caption,
                                      const QString &start, const QString &filter)
{
    MessageScript::Request request;
    request.kind = kind;
    request.title = caption;
    request.start = start;
    request.filter = filter;
    request.parent = MessageDialog::activeWindow();
    return request;
}

// Qt's own chooser (where the platform has none) opens too narrow for its detail columns. Once
// it is laid out, and again whenever a folder has been read, Size, Type and Date widen to
// their texts and the chooser grows to show them whole, within the screen; past the screen's
// room the name column gives way.
void fitDetailColumns(QFileDialog *chooser)
{
    // The view is looked up by its object name inside Qt's own dialog; where it is not found,
    // there are no columns to fit.
    auto *view = chooser->findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!view)
        return;
    const auto fit = [chooser, view] {
        QHeaderView *header = view->header();
        const QAbstractItemView *items = view; // the tree view keeps its column hint protected
        // Starts at 1 because the name column is the one that gives way below. The present width
        // is among the candidates, so a section is never narrowed here.
        for (int column = 1; column < header->count(); ++column)
            header->resizeSection(column,
                std::max({header->sectionSize(column), items->sizeHintForColumn(column),
                    header->sectionSizeHint(column)}));
        const int missing = header->length() - view->viewport()->width();
        if (missing <= 0)
            return;
        const QRect room = chooser->screen()->availableGeometry();
        // With 200 pixels missing and 120 free on the screen, the chooser grows by 120 and the
        // name column gives up the other 80, though not below its minimum width.
        const int grow = qMin(missing, qMax(0, room.width() - chooser->frameGeometry().width()));
        if (grow > 0) {
            QRect geometry = chooser->geometry();
            geometry.setWidth(geometry.width() + grow);
            // Half the growth goes to the left to keep the chooser centred, but its left edge
            // stays on the screen.
            geometry.moveLeft(qMax(room.left(), geometry.left() - grow / 2));
            chooser->setGeometry(geometry);
        }
        if (grow < missing)
            header->resizeSection(
                0, qMax(header->sectionSize(0) - (missing - grow), header->minimumSectionSize()));
    };
    // The zero timer fires only once the event loop runs, which is inside exec(), so the widths
    // are measured after layout. Using the chooser as context drops the call if the chooser is
    // destroyed first.
    QTimer::singleShot(0, chooser, fit);
    if (auto *model = chooser->findChild<QFileSystemModel *>())
        QObject::connect(model, &QFileSystemModel::directoryLoaded, chooser,
            [chooser, fit] { QTimer::singleShot(0, chooser, fit); });
}

// The toolkit's chooser: the platform's own where it has one, else Qt's.
QStringList runChooser(QFileDialog::FileMode mode, QFileDialog::AcceptMode accept, const QString &caption,
    const QString &start, const QString &filter, QString *selectedFilter = nullptr)
{
    QFileDialog chooser(MessageDialog::activeWindow(), caption, start, filter);
    chooser.setFileMode(mode);
    chooser.setAcceptMode(accept);
    if (mode == QFileDialog::Directory)
        chooser.setOption(QFileDialog::ShowDirsOnly);
    // The string works both ways: a filled one preselects a filter entry, and after acceptance it
    // holds the entry in use. A cancel leaves it as it was.
    if (selectedFilter && !selectedFilter->isEmpty())
        chooser.selectNameFilter(*selectedFilter);
    fitDetailColumns(&chooser);
    if (chooser.exec() != QDialog::Accepted)
        return {};
    if (selectedFilter)
        *selectedFilter = chooser.selectedNameFilter();
    return chooser.selectedFiles();
}

QStringList openChooser(bool several, const QString &caption, const QString &start, const QString &filter)
{
    if (MessageScript *script = MessageScript::current()) {
        const auto kind = several ? MessageScript::Request::OpenFiles : MessageScript::Request::OpenFile;
        const QStringList paths = chosenPaths(script->next(chooserRequest(kind, caption, start, filter)), start);
        // A script may name several files even for a single choice; just the first is kept.
        return several ? paths : paths.mid(0, 1);
    }
    const QStringList paths = runChooser(several ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile,
        QFileDialog::AcceptOpen, caption, start, filter);
    return several ? paths : paths.mid(0, 1);
}

QString folderChooser(const QString &caption, const QString &start)
{
    if (MessageScript *script = MessageScript::current()) {
        const auto request = chooserRequest(MessageScript::Request::Folder, caption, start, QString());
        // value(0) of an empty list is an empty string, which callers take as cancelled.
        return chosenPaths(script->next(request), start).value(0);
    }
    return runChooser(QFileDialog::Directory, QFileDialog::AcceptOpen, caption, start, QString()).value(0);
}

} // namespace

QWidget *MessageDialog::activeWindow()
{
    if (parentless())
        return nullptr;
    // A modal dialog takes precedence, so a box raised from within it belongs to it and not to the
    // window beneath.
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

// Runs the box, or asks the script in its place, and returns the button chosen. The buttons must
// be listed in the order first, second, third, because scripted answers may be matched by
// position. The result can be null.
QAbstractButton *MessageDialog::run(QMessageBox &box, const QList<QAbstractButton *> &buttons)
{
    MessageScript *script = MessageScript::current();
    if (!script) {
        box.exec();
        return box.clickedButton();
    }
    MessageScript::Request request;
    request.title = box.windowTitle();
    request.text = box.text();
    request.icon = box.icon();
    for (QAbstractButton *button : buttons)
        request.buttons.append(button->text());
    request.parent = box.parentWidget();
    request.window = &box;
    const MessageScript::Answer answer = script->next(request);
    // An answer that names no button acts like Escape. Boxes made by show set no escape button,
    // but show ignores the result.
    if (answer.kind != MessageScript::Answer::Button)
        return box.escapeButton();
    // This lookup succeeds for standard buttons only; buttons added with the caller's texts fall
    // through to the match by position.
    if (QAbstractButton *standard = box.button(answer.button))
        return standard;
    // Boxes with the caller's texts: Yes, No and Cancel name the first, second and third.
    const int index = answer.button == QMessageBox::Yes ? 0 : answer.button == QMessageBox::No ? 1 : 2;
    // value() gives null past the end: Cancel on a box with two custom buttons has index 2, and
    // showDialog turns the null into Cancel.
    return buttons.value(index);
}

void MessageDialog::show(QMessageBox::Icon icon, const QString &text, const QString &title)
{
    // The earlier box is still waiting inside run further up the call stack, so a repeat brings it
    // to the front and returns at once. Title and icon play no part in the comparison.
    if (QMessageBox *open = m_activeMessages.value(text)) {
        open->activateWindow();
        open->raise();
        open->setFocus();
        return;
    }
    auto *box = new QMessageBox(activeWindow());
    // Entered before run, which blocks until the box is closed, and removed before the delete so
    // that the map keeps no pointer to a destroyed box.
    m_activeMessages.insert(text, box);
    box->setWindowTitle(title);
    box->setStandardButtons(QMessageBox::Ok);
    box->setIcon(icon);
    box->setWindowModality(Qt::ApplicationModal);
    box->setText(text);
    // No minimum width: a long text wraps rather than make the box wider than its screen.
    run(*box, {box->button(QMessageBox::Ok)});
    m_activeMessages.remove(text);
    delete box;
}

void MessageDialog::warning(const QString &text, const QString &title)
{
    show(QMessageBox::Warning, text, title);
}

void MessageDialog::error(const QString &text, const QString &title)
{
    show(QMessageBox::Critical, text, title);
}

void MessageDialog::information(const QString &text, const QString &title)
{
    // Exactly 200 characters still fit a box; from 201 on the scrollable dialog takes over, which
    // does not use the map of open messages.
    if (text.size() > 200)
        LongMessageDialog::showMessage(text, title);
    else
        show(QMessageBox::Information, text, title);
}

namespace {

QMessageBox::StandardButton standardQuestion(const QString &text, const QString &title,
                                             QMessageBox::StandardButtons buttons, QMessageBox::StandardButton escape,
                                             QAbstractButton *(*run)(QMessageBox &, const QList<QAbstractButton *> &))
{
    QMessageBox box(QMessageBox::Question, title, text, buttons, MessageDialog::activeWindow());
    box.setEscapeButton(escape);
    QList<QAbstractButton *> added;
    // This order, Yes, No, Cancel, is the one run expects; kinds the box lacks give null and are
    // skipped.
    for (QMessageBox::StandardButton kind : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}) {
        if (QAbstractButton *button = box.button(kind))
            added.append(button);
    }
    QAbstractButton *clicked = run(box, added);
    // With no button reported, the escape choice stands as the answer.
    return clicked ? box.standardButton(clicked) : escape;
}

} // namespace

bool MessageDialog::yesNoQuestion(const QString &text, const QString &title)
{
    return standardQuestion(text, title, QMessageBox::Yes | QMessageBox::No, QMessageBox::No, &MessageDialog::run)
        == QMessageBox::Yes;
}

QMessageBox::StandardButton MessageDialog::yesNoCancel(const QString &text, const QString &title)
{
    const QMessageBox::StandardButton answer = standardQuestion(
        text, title, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel, &MessageDialog::run);
    // Narrows the result to three values, so callers need not handle another button.
    return answer == QMessageBox::Yes || answer == QMessageBox::No ? answer : QMessageBox::Cancel;
}

// Asks with the caller's own button texts and reports the choice by position: Yes for the first
// button, No for the second, Cancel for the third or for no button at all.
QMessageBox::StandardButton MessageDialog::showDialog(const QString &text, const QStringList &buttons,
                                                      const QString &title)
{
    QMessageBox box(activeWindow());
    box.setWindowModality(Qt::ApplicationModal);
    box.setIcon(QMessageBox::Question);
    box.setWindowTitle(title);
    box.setText(text);
    QPushButton *yes = box.addButton(buttons.value(0), QMessageBox::YesRole);
    box.setDefaultButton(yes);
    QPushButton *no = box.addButton(buttons.value(1), QMessageBox::NoRole);
    QPushButton *cancel = buttons.size() >= 3 ? box.addButton(buttons.at(2), QMessageBox::RejectRole) : nullptr;
    // Closing the box or pressing Escape picks the last choice: the third button where there is
    // one, else the second, so question then returns false.
    box.setEscapeButton(cancel ? cancel : no);
    QList<QAbstractButton *> added{yes, no};
    if (cancel)
        added.append(cancel);
    box.adjustSize();
    QAbstractButton *clicked = run(box, added);
    // Buttons are compared by pointer, because buttons with custom texts have no StandardButton
    // value to read back.
    if (clicked == yes)
        return QMessageBox::Yes;
    if (clicked == no)
        return QMessageBox::No;
    return QMessageBox::Cancel;
}

bool MessageDialog::question(const QString &text, const QString &first, const QString &second, const QString &title)
{
    return showDialog(text, QStringList{first, second}, title) == QMessageBox::Yes;
}

QMessageBox::StandardButton MessageDialog::questionCancel(const QString &text, const QString &first,
                                                          const QString &second, const QString &third,
                                                          const QString &title)
{
    return showDialog(text, QStringList{first, second, third}, title);
}

bool MessageDialog::pathExists(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    // A name with a suffix is taken for a file that may not be written yet, so only its folder
    // must exist: "/data/new.pgn" passes when "/data" exists, but "/data/new" must exist itself.
    if (!info.suffix().isEmpty())
        return info.absoluteDir().exists();
    return info.exists();
}

// Finds a start for a chooser by trying, in order, the remembered path, its parent folder, the
// fallback and the documents folder. The first one that passes pathExists is used; the documents
// folder is returned without that test.
QString MessageDialog::defaultPath(const QString &category, const QString &fallback)
{
    if (!category.isEmpty()) {
        const QString remembered = storedValue(PathsGroup + category, fallback).toString();
        if (pathExists(remembered))
            return remembered;
        // Covers a remembered folder deleted since: if "/data/games/old" is gone, "/data/games" is
        // tried.
        const QString parent = QFileInfo(remembered).absolutePath();
        if (!remembered.isEmpty() && pathExists(parent))
            return parent;
    }
    if (pathExists(fallback))
        return fallback;
    return QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation).value(0);
}

void MessageDialog::setDefaultPath(const QString &category, const QString &path)
{
    // An empty path comes from a cancelled chooser and must not overwrite the remembered folder.
    if (category.isEmpty() || path.isEmpty())
        return;
    // The folder holding the path is stored: "/data/games/a.pgn" leaves "/data/games". A folder
    // chosen in selectDirectory likewise leaves its parent.
    storeValue(PathsGroup + category, QFileInfo(path).absolutePath());
}

QString MessageDialog::filePattern(const QString &filter)
{
    // Translations must keep the leading ";;", which separates the entries, and the "*.*", by
    // which saveFile recognises this entry.
    return filter + tr(";;All files (*.*)");
}

QString MessageDialog::selectFile(const QString &filter, const QString &caption, const QString &category,
                                  const QString &fallback)
{
    const QString path = openChooser(false, caption, defaultPath(category, fallback), filePattern(filter)).value(0);
    setDefaultPath(category, path);
    return path;
}

QStringList MessageDialog::selectFiles(const QString &filter, const QString &caption, const QString &category,
                                       const QString &fallback)
{
    const QStringList paths = openChooser(true, caption, defaultPath(category, fallback), filePattern(filter));
    // After a cancel value(0) is empty, and the remembered folder stays as it is.
    setDefaultPath(category, paths.value(0));
    return paths;
}

QString MessageDialog::selectDirectory(const QString &caption, const QString &category)
{
    const QString path = folderChooser(caption, defaultPath(category, QString()));
    setDefaultPath(category, path);
    return path;
}

QString MessageDialog::selectExecutable(const QString &caption, const QString &category)
{
    const QString path = openChooser(false, caption, defaultPath(category, QString()), QString()).value(0);
    setDefaultPath(category, path);
    return path;
}

QString MessageDialog::selectExecutableFrom(const QString &caption, const QString &folder, const QString &category)
{
    // An existing folder given by the caller takes precedence, and a choice made from it is not
    // remembered for the category. Otherwise the remembered folder decides.
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return openChooser(false, caption, folder, QString()).value(0);
    return selectExecutable(caption, category);
}

// The selectedFilter pointer must not be null, as the scripted branch writes through it without a
// test.
QString MessageDialog::runSaveChooser(const QString &caption, const QString &start, const QString &filter,
                                      QString *selectedFilter)
{
    if (MessageScript *script = MessageScript::current()) {
        const auto request = chooserRequest(MessageScript::Request::SaveFile, caption, start, filter);
        const MessageScript::Answer answer = script->next(request);
        *selectedFilter = answer.filter.isEmpty() ? firstEntry(filter) : answer.filter;
        return chosenPaths(answer, start).value(0);
    }
    return runChooser(QFileDialog::AnyFile, QFileDialog::AcceptSave, caption, start, filter, selectedFilter)
        .value(0);
}

// Asks for a file name and completes it with a suffix from the chosen filter entry if it has none.
// Returns an empty string when the chooser is cancelled.
QString MessageDialog::saveFile(const QString &filter, const QString &caption, const QString &category,
                                QString proposed)
{
    QString start;
    if (proposed.isEmpty() || QFileInfo(proposed).isDir()) {
        // A proposed folder, or none, serves only as the fallback for the remembered one.
        start = defaultPath(category, proposed);
    } else {
        const QFileInfo info(proposed);
        // Joins the proposed name to the remembered folder: "/tmp/a.pgn" with "/data/games"
        // remembered starts at "/data/games/a.pgn". The name's own folder is the fallback.
        start = QDir(defaultPath(category, info.path())).absoluteFilePath(info.fileName());
    }
    // The first match in a filter entry supplies the suffix, so "Games (*.pgn *.txt)" gives
    // ".pgn".
    static const QRegularExpression extension(QStringLiteral("\\.[a-zA-Z]*"));
    QString answer;
    // Another round happens only after a refused overwrite; a cancel, a name with a suffix, an
    // entry without one, and a free or approved name all end the loop.
    for (;;) {
        QString selected;
        answer = runSaveChooser(caption, start, filePattern(filter), &selected);
        if (answer.isEmpty() || !QFileInfo(answer).suffix().isEmpty())
            break;
        // The chooser checked the typed name for overwriting, not the name completed here.
        const QString entry = selected.contains(QStringLiteral("*.*")) ? firstEntry(filter) : selected;
        // For the all-files entry the filter's first entry is used instead: "a" typed with "Text
        // (*.txt)" listed first becomes "a.txt".
        const QRegularExpressionMatch match = extension.match(entry);
        if (!match.hasMatch())
            break;
        answer += match.captured();
        if (!QFileInfo::exists(answer)
            || yesNoQuestion(tr("%1 already exists.\nDo you want to replace it?").arg(QFileInfo(answer).fileName()),
                             caption))
            break;
        // The chooser reopens on the completed name, so the user can alter it instead of typing it
        // again.
        start = answer;
    }
    setDefaultPath(category, answer);
    return answer;
}
