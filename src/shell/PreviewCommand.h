#pragma once

#include "PreviewListing.h"
#include "RuleImport.h"
#include "ShellOptions.h"

#include <QIODevice>
#include <QString>

#include <functional>
#include <memory>

// What `vardel import` and `vardel copy` share: their formats, the end of their work (the
// preview printed, and applied unless it is a dry run) and the way main() runs them.
enum class PreviewFormat { Text, Json };

struct PreviewFormatName {
    const char *name;
    PreviewFormat format;
};

inline constexpr PreviewFormatName previewFormats[] = {
    { "text", PreviewFormat::Text },
    { "json", PreviewFormat::Json },
};

class HelpDescription;

// Adds to a command's help the paragraphs on the preview, its formats and the exit status.
void describePreview(HelpDescription &description);

// The preview's listing in `format`, written to `output` as the lines are checked.
std::unique_ptr<PreviewListing::Writer> previewWriter(PreviewFormat format, QIODevice &output);

// Unless `dryRun`, applies `preview`, whose lines `writer` has listed, and ends the listing with
// what the apply said. Returns 0 when it was applied (or a dry run has nothing refused), 1 when a
// line is refused or the database refused the changes (nothing written).
int finishPreview(
    RuleImport &import, const ImportPreview &preview, bool dryRun, PreviewListing::Writer &writer);

// A command as main() runs it: `parse` reads the command line into the command's options and
// says the PostgreSQL login; `run` does the work with the password, writing the listing to
// standard output as it goes. Prints the help or the failure, and returns the exit status (2 for
// a usage error).
int runPreviewCommand(const QStringList &arguments,
    const std::function<ParseResult(const QStringList &, DatabaseLogin &, QString &)> &parse,
    const std::function<int(const QString &password, QIODevice &output, QString &message)> &run);
