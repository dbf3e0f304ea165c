// EPUB 2 books from a set of games: one chapter per game with its diagrams, a cover
// with author and title, a table of contents and the navigation file. The book is laid
// out in a temporary folder and packed in-process ("mimetype" stored first, then the
// rest deflated) into a temporary file that replaces the target only on success.
#pragma once
#include <QDir>
#include <QImage>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>

class GameSource;

class EpubCreator : public QObject
{
    Q_OBJECT

public:
    explicit EpubCreator(QObject *parent = nullptr);

    bool addChapter(const QString &content, const QString &title);
    bool addImage(const QImage &image);
    bool addStyle(const QString &fileName, const QString &css);
    bool createFile(const QString &path, const QString &text);
    bool create(const QString &fileName);

    QString metaData() const;
    QString contentData() const;
    QString tableOfContents() const;
    QString ncxData() const;
    bool createCover();
    // Packs the book into the file; false when anything could not be read or written.
    bool compress(const QString &fileName);

    void setAuthor(const QString &author) { m_author = author; }
    void setTitle(const QString &title) { m_title = title; }
    QString errorString() const { return m_errorString; }
    QString workingPath() const { return m_folder.path(); }

    // The cover background: a generated 600 x 900 picture.
    static QImage coverBackground();

private:
    bool fail(const QString &message);

    QString m_author;
    QString m_title;
    QStringList m_chapterFiles;
    QStringList m_styleFiles;
    QStringList m_chapterTitles;
    QStringList m_imageFiles;
    QString m_identifier;
    QString m_producer;
    QTemporaryDir m_folder;
    QDir m_dir;
    QString m_errorString;
};

class EpubExport : public QObject
{
    Q_OBJECT

public:
    explicit EpubExport(QObject *parent = nullptr);

    // False (with errorString) when the book could not be written.
    bool saveFilter(const GameSource &games, const QString &fileName);
    QString errorString() const { return m_errorString; }

private:
    QString m_errorString;
};
