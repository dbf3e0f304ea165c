/*
 * Couples a line edit with a button that asks the installed chooser for the current mode. The text
 * of the line edit is the only copy of the path; a change to it, to the mode or to the base folder
 * leads to validate(), which colours it. A chosen file or folder passes through relativePath()
 * before it is shown, and absolutePath() reverses that when the path is checked.
 */
#include "pathedit.h"

#include <os.h>

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

namespace {

PathEdit::Choosers &choosers()
{
    static PathEdit::Choosers installed;
    return installed;
}

} // namespace

void PathEdit::setChoosers(const Choosers &installed)
{
    // Replaces the whole set for all editors, so a chooser left empty here acts as cancelled even
    // if an earlier set had it.
    choosers() = installed;
}

PathEdit::PathEdit(QWidget *parent)
    : QWidget(parent)
    , m_edit(new QLineEdit(this))
    , m_button(new QToolButton(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_edit->setMinimumWidth(200);
    m_button->setText(QStringLiteral("..."));
    layout->addWidget(m_edit);
    layout->addWidget(m_button);
    setFocusProxy(m_edit);
    // Connected before the forwarding signal, so the colour is already right when listeners hear
    // of the new text. Nothing is validated in the constructor, so a new empty editor is not red.
    connect(m_edit, &QLineEdit::textChanged, this, &PathEdit::validate);
    connect(m_edit, &QLineEdit::textChanged, this, &PathEdit::textChaanged);
    connect(m_button, &QToolButton::released, this, &PathEdit::edit);
}

QString PathEdit::path() const
{
    return m_edit->text();
}

void PathEdit::setPath(const QString &path)
{
    m_edit->setText(path);
}

void PathEdit::setMode(Mode mode)
{
    m_mode = mode;
    validate();
}

void PathEdit::setBasePath(const QString &path)
{
    m_basePath = path;
    validate();
}

void PathEdit::setMask(const QString &extension, const QString &description)
{
    // No validation follows, since the extension plays no part in whether a path is valid.
    m_extension = extension;
    m_description = description;
}

QString PathEdit::mask() const
{
    return m_extension.isEmpty() ? QString() : QStringLiteral("%1 (*.%2)").arg(m_description, m_extension);
}

bool PathEdit::isPathValid(const QString &path) const
{
    switch (m_mode) {
    case OpenFileMode:
        return QFileInfo(absolutePath(path)).isFile();
    case SaveFileMode:
        // The file itself need not exist, only its folder. The test for empty is needed because an
        // empty text would resolve to the base folder, whose parent exists.
        return !path.isEmpty() && QFileInfo(absolutePath(path)).absoluteDir().exists();
    case ProgramMode:
        return QFileInfo(absolutePath(path)).isExecutable();
    case FolderMode:
        return QFileInfo(absolutePath(path)).isDir();
    case FolderListMode:
        // Entries are checked as they stand, without the base folder. One bad entry rejects the
        // list, and so does an empty text, which splits into a single empty entry.
        for (const QString &part : path.split(OS::pathSeparator()))
            if (!QFileInfo(part).isDir())
                return false;
        return true;
    }
    return false;
}

QString PathEdit::relativePath(const QString &path) const
{
    if (path.isEmpty() || m_mode == FolderListMode || m_basePath.isEmpty())
        return path;
    // With the base /data, /data/a/b.txt becomes a/b.txt, while /other/x would become ../other/x
    // and is therefore kept whole. A path on another Windows drive comes back absolute and is kept
    // too.
    const QString relative = QDir(m_basePath).relativeFilePath(path);
    if (!relative.startsWith(QLatin1String("..")) && QDir::isRelativePath(relative))
        return relative;
    return path;
}

QString PathEdit::absolutePath(const QString &path) const
{
    if (!m_basePath.isEmpty() && QDir::isRelativePath(path))
        return QDir(m_basePath).absoluteFilePath(path);
    return path;
}

void PathEdit::validate()
{
    m_edit->setStyleSheet(isPathValid(m_edit->text()) ? QString() : QStringLiteral("color: red"));
}

void PathEdit::edit()
{
    // An accepted folder list may be empty: the user cleared it.
    if (m_mode == FolderListMode) {
        const std::optional<QStringList> folders = selectDirectories();
        if (!folders)
            return;
        m_edit->setText(folders->join(OS::pathSeparator()));
        emit selected();
        return;
    }
    const QString chosen = selectPath();
    if (chosen.isEmpty())
        return;
    // The text changes first, so textChaanged precedes selected. Choosing the same path again
    // emits only selected.
    m_edit->setText(relativePath(chosen));
    emit selected();
}

QString PathEdit::selectPath()
{
    const Choosers &with = choosers();
    const QString upper = m_extension.toUpper();
    switch (m_mode) {
    case OpenFileMode:
        if (!with.selectFile)
            return {};
        //: %1 is the file extension in uppercase
        return with.selectFile(mask(), m_extension.isEmpty() ? tr("Select file") : tr("Select %1 file").arg(upper),
            m_category, m_basePath);
    case SaveFileMode:
        if (!with.saveFile)
            return {};
        //: %1 is the file extension in uppercase
        return with.saveFile(mask(), m_extension.isEmpty() ? tr("Save as") : tr("Save as %1 file").arg(upper),
            m_category, m_basePath);
    case ProgramMode:
        return with.selectExecutable ? with.selectExecutable(tr("Select program"), m_category) : QString();
    case FolderMode:
        return with.selectDirectory ? with.selectDirectory(tr("Select folder"), m_category) : QString();
    case FolderListMode:
        // Here a cancelled chooser and an accepted empty list both give an empty string; edit()
        // calls selectDirectories() itself to tell them apart.
        return selectDirectories().value_or(QStringList()).join(OS::pathSeparator());
    }
    return {};
}

std::optional<QStringList> PathEdit::selectDirectories()
{
    const Choosers &with = choosers();
    if (!with.selectDirectories)
        return std::nullopt;
    // With an empty text the chooser receives a list of one empty string, not an empty list.
    return with.selectDirectories(this, m_category, m_extension, m_description, path().split(OS::pathSeparator()));
}

void PathEdit::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Caps the button at the height of the line edit so that the two form one even row.
    m_button->setMaximumHeight(m_edit->height());
}
