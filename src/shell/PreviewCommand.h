#pragma once

#include "CommandLine.h"
#include "PreviewListing.h"
#include "RuleImport.h"

#include "ShellOptions.h"

#include <QCommandLineOption>
#include <QDate>
#include <QIODevice>
#include <QString>

#include <memory>
#include <optional>

// What `vardel import` and `vardel copy` share: their formats and the end of their work (the
// preview printed, and applied unless it is a dry run).
enum class PreviewFormat { Text, Json };

inline constexpr CommandLine::FormatName<PreviewFormat> previewFormats[] = {
    { "text", PreviewFormat::Text },
    { "json", PreviewFormat::Json },
};

class HelpDescription;
class QCommandLineParser;

// Adds to a command's help the paragraphs on the preview, its formats and the exit status.
void describePreview(HelpDescription &description);

// The preview's listing in `format`, written to `output` as the lines are checked.
std::unique_ptr<PreviewListing::Writer> previewWriter(PreviewFormat format, QIODevice &output);

// Unless `dryRun`, applies `preview`, whose lines `writer` has listed, and ends the listing with
// what the apply said. Returns 0 when it was applied (or a dry run has nothing refused), 1 when a
// line is refused or the database refused the changes (nothing written).
int finishPreview(
    RuleImport &import, const ImportPreview &preview, bool dryRun, PreviewListing::Writer &writer);

// The options that end both commands' lists: --dry-run, --format and --user.
class PreviewOptions {
public:
    PreviewOptions();

    void declare(QCommandLineParser &parser) const;
    // False, with `message` set, on a usage error of `command`.
    bool read(const QCommandLineParser &parser, const QString &command, QString &message);

    bool dryRun = false; // --dry-run: the preview only
    PreviewFormat format = PreviewFormat::Text; // --format
    QString user = loginUserCode(); // --user: stamped on the written rules
    std::optional<QDate> effectiveFrom; // --effective-from: none, at once

private:
    const QCommandLineOption m_dryRun { QStringLiteral("dry-run"),
        QStringLiteral("Imprime la vista previa y no graba nada.") };
    const QCommandLineOption m_format;
    const QCommandLineOption m_user { QStringLiteral("user"),
        QStringLiteral("El usuario de la suite con que se marcan las reglas grabadas (por "
                       "omisión, el nombre de inicio de sesión, en mayúsculas)."),
        QStringLiteral("código") };
    const QCommandLineOption m_effectiveFrom { QStringLiteral("effective-from"),
        QStringLiteral("Vigente desde: la fecha desde la que rigen las reglas grabadas; una "
                       "posterior a hoy las deja como cambios pendientes hasta ese día (vardel "
                       "pending)."),
        QStringLiteral("AAAA-MM-DD") };
};

class Database;

// Ends a text listing of an apply whose writes of `company`'s rules became proposals
// (Database::proposalsWritten()) with what they wait for; nothing when none did.
void notePending(Database &database, int company, PreviewFormat format, QIODevice &output);
