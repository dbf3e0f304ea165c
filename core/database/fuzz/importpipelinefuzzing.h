// What the import-pipeline fuzzer does with one input, shared with the tests: the input
// is written as a PGN file and imported through the pipeline, cut into runs of a few
// bytes, and the games, errors and messages must be those of one sequential read of the
// file. The first byte of the input chooses the run size; the rest is the file.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace importpipelinefuzzing {

// The first difference between the pipeline's reading of `bytes` as a file in `folder`,
// cut into runs of `runSize` bytes, and one sequential read; empty when they agree.
QString difference(const QByteArray &bytes, qsizetype runSize, const QString &folder);
// The same for the files of `files` imported together (one import of several files from
// two on), against their importer's own reading of them one after the other.
QString difference(const QList<QByteArray> &files, qsizetype runSize, const QString &folder);
// Aborts on a difference, so that the fuzzer keeps the input.
void run(const QByteArray &input, const QString &folder);

} // namespace importpipelinefuzzing
