/*
 * Lists the field-by-field history of one company's rules, or checks the seal chain over the whole
 * history. read() settles which of the two it is and fills one HistoryOptions, and run() branches
 * on its verify flag. A listing streams entries from RuleHistory through a sink into a
 * HistoryListing::Writer, which passes bytes to the session's output, so a failed write travels
 * back along the same path. The chain check opens the database itself and uses none of the listing
 * options.
 */
#include "ChainMessages.h"
#include "CommandLine.h"
#include "Database.h"
#include "HelpText.h"
#include "HistoryChain.h"
#include "HistoryListing.h"
#include "ItemType.h"
#include "RuleHistory.h"
#include "Subcommand.h"
#include "TextFunctions.h"

#include <QCommandLineParser>
#include <QDate>
#include <QIODevice>

#include <limits>
#include <optional>

namespace {

using Format = HistoryListing::Format;

// Shared by the --format option and by read(), so the names offered and the names accepted come
// from one place.
constexpr CommandLine::FormatName<Format> formats[] = {
    { "text", Format::Text },
    { "csv", Format::Csv },
    { "json", Format::Json },
};

// Accepts a whole number that fits in 16 signed bits: -32768 and 32767 pass, while 32768, an empty
// text and 12x give nullopt. Parsing as int first lets the range be tested without wrapping
// around.
std::optional<int> smallInteger(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < std::numeric_limits<qint16>::min()
        || value > std::numeric_limits<qint16>::max())
        return std::nullopt;
    return value;
}

// Sets date only on success, and names the option in the message so that --since and --until can
// share this. A day that does not exist, such as 2023-02-30, is refused like any other malformed
// text.
bool parseDate(
    const QString &option, const QString &text, std::optional<QDate> &date, QString &message)
{
    const QDate parsed = QDate::fromString(text, Qt::ISODate);
    if (!parsed.isValid()) {
        message = QStringLiteral("--%1: '%2' no es una fecha (AAAA-MM-DD)")
                      .arg(option, cutForMessage(text));
        return false;
    }
    date = parsed;
    return true;
}

// Splits TYPE:ITEM:EXPENSE and joins it to the company. With company 5 and a type letter T,
// T:120:7 gives the key 5, T, 120, 7. On failure rule stays as it was.
bool parseRule(const QString &text, int company, std::optional<HistoryKey> &rule, QString &message)
{
    const QStringList parts = text.split(u':');
    // The count is tested before at(1) and at(2) are touched: T:120 has only two parts, and
    // indexing past the end of the list is not allowed.
    const std::optional<int> item = parts.size() == 3 ? smallInteger(parts.at(1)) : std::nullopt;
    const std::optional<int> expense = parts.size() == 3 ? smallInteger(parts.at(2)) : std::nullopt;
    if (parts.size() != 3 || !ItemTypes::find(parts.at(0)) || !item || !expense) {
        message = QStringLiteral("--rule: '%1' no es TIPO:CONCEPTO:GASTO (TIPO una de %2; "
                                 "CONCEPTO y GASTO, enteros de 16 bits)")
                      .arg(cutForMessage(text), ItemTypes::letterList());
        return false;
    }
    rule = HistoryKey { company, parts.at(0), *item, *expense };
    return true;
}

// What the history is read of and how it is listed.
struct HistoryOptions {
    // Stays 0 with --verify, which takes no company.
    int company = 0; // --company
    // Since and until are both inclusive days, and either may be unset, which leaves that side
    // open.
    std::optional<QDate> since; // --since: from the start of this day
    std::optional<QDate> until; // --until: to the end of this day
    std::optional<HistoryKey> rule; // --rule TYPE:ITEM:EXPENSE, in the company
    Format format = Format::Text; // --format
    bool verify = false; // --verify: walks the seal chain instead of listing
};

// `vardel history`: the field-level history of one company's rules, printed without a screen, or
// with --verify the walk of its seal chain. Exits with 0 done (the chain holds), 1 when the
// history cannot be read or written (or the chain breaks).
class HistoryCommand : public Subcommand {
public:
    void describe(HelpDescription &description) const override
    {
        description
            .paragraph(
                QStringLiteral("Lista el historial de las reglas de imputación de una empresa."))
            .paragraph(QStringLiteral(
                "Una línea por campo cambiado de cada escritura, de la más antigua a la más "
                "reciente: la hora, el usuario, el rol de la base de datos, de dónde vino la "
                "escritura, la operación, la regla, el campo y sus valores anterior y nuevo, con "
                "los nombres de los maestros junto a los códigos."))
            .paragraph(QStringLiteral(
                "Las claves de --format json son sequence, time, user, role (el rol de PostgreSQL "
                "que escribió; null en SQLite y antes de que se registraran los roles), origin "
                "(pantalla, importacion, copia, restauracion, carga u otro: la pantalla, una "
                "importación, una copia, una restauración, los datos de la propia instalación, "
                "otro programa; null antes de que se registrara de dónde venía cada escritura), "
                "operation "
                "(A creación, M modificación, E eliminación, L estado inicial), company, "
                "item_type, item_code, expense_code, field, field_label, old_value, new_value, "
                "old_name y new_name; un valor que falta es null."))
            .paragraph(QStringLiteral("Estado de salida: 0 cuando se listó el historial, 1 cuando "
                                      "no se puede leer, 2 ante un error de uso."))
            .paragraph(QStringLiteral(
                "Con --verify (y solo --db) revisa que ninguna fila del historial se haya "
                "cambiado, quitado o metido fuera de turno desde que se selló; el estado de "
                "salida es 0 cuando la cadena se mantiene, 1 cuando se rompe (y se nombra la "
                "primera fila, SEC_HIST, donde se rompe) o no se puede leer."));
    }

    void declare(QCommandLineParser &parser) const override
    {
        parser.addOptions({ m_company, m_since, m_until, m_rule, m_format, m_verify });
    }

    // Handles --verify completely before the listing options, because the two modes need different
    // things: one only --db, the other --db and --company.
    bool read(const QCommandLineParser &parser, QString &message) override
    {
        if (parser.isSet(m_verify)) {
            m_options.verify = true;
            // An option that would narrow the listing is refused rather than ignored, so that
            // nobody takes the result for a check of one company or period. This comes before the
            // test for --db, so the message names the option that does not belong.
            for (const QCommandLineOption *listing :
                { &m_company, &m_since, &m_until, &m_rule, &m_format })
                if (parser.isSet(*listing)) {
                    message
                        = QStringLiteral("--verify revisa todo el historial: solo lleva --db, no "
                                         "--%1. Vea vardel history --help.")
                              .arg(listing->names().constFirst());
                    return false;
                }
            if (!parser.isSet(databaseOption())) {
                message
                    = QStringLiteral("history --verify necesita --db. Vea vardel history --help.");
                return false;
            }
            return readExistingDatabase(parser, message);
        }
        if (!parser.isSet(databaseOption()) || !parser.isSet(m_company)) {
            message
                = QStringLiteral("history necesita --db y --company. Vea vardel history --help.");
            return false;
        }
        // The company is parsed before --rule further down, because the rule's key is built with
        // it.
        if (!readExistingDatabase(parser, message)
            || !CommandLine::parseCompany(parser.value(m_company), m_options.company, message))
            return false;
        if (parser.isSet(m_since)
            && !parseDate(QStringLiteral("since"), parser.value(m_since), m_options.since, message))
            return false;
        if (parser.isSet(m_until)
            && !parseDate(QStringLiteral("until"), parser.value(m_until), m_options.until, message))
            return false;
        // Equal dates are allowed and select that single day; only an end before the start is
        // refused.
        if (m_options.since && m_options.until && *m_options.until < *m_options.since) {
            message = QStringLiteral("--until: %1 es anterior a --since %2")
                          .arg(m_options.until->toString(Qt::ISODate),
                              m_options.since->toString(Qt::ISODate));
            return false;
        }
        if (parser.isSet(m_rule)
            && !parseRule(parser.value(m_rule), m_options.company, m_options.rule, message))
            return false;
        return CommandLine::readFormat(parser, m_format, formats, m_options.format, message);
    }

    int run(CommandSession &session, QString &message) override
    {
        // verify() takes no message: a broken chain is a finding that it prints to the output
        // itself, with status 1.
        return m_options.verify ? verify(session) : listEntries(session, message);
    }

private:
    // Reads the history a page at a time and writes the listing as it reads it, so that memory
    // stays flat however long the history is: csv and json row by row, text (whose columns are as
    // wide as their widest cell) once the last row is read, its rows waiting in a temporary file
    // meanwhile. Where it cannot be read, csv and json may have written the rows before.
    int listEntries(CommandSession &session, QString &message) const
    {
        HistoryFilter filter;
        filter.since = m_options.since;
        filter.until = m_options.until;
        // Holds the reason for a failed write. The writer's callback can only answer true or
        // false, so the text is kept here for the end of the method; it is declared before the
        // writer because the callback refers to it.
        QString refused;
        HistoryListing::Writer listing(
            m_options.format, [&session, &refused](const QByteArray &bytes) {
                // A short write counts as a failure too, since part of a row would be missing.
                if (session.output().write(bytes) == bytes.size())
                    return true;
                refused = QStringLiteral("No se puede escribir el historial: %1")
                              .arg(session.output().errorString());
                return false;
            });
        // Hands the writer's answer back to the reader for each entry. Both branches below use it,
        // so rows are formatted the same way whether one rule or the whole company is read.
        const RuleHistory::Sink list
            = [&listing](const HistoryEntry &entry) { return listing.add(entry); };
        RuleHistory history(session.rules());
        if (m_options.rule) {
            // readRule() is not given the filter, so its days are turned into instants and applied
            // here. An unset day gives an invalid QDateTime, which switches off its half of the
            // test.
            const QDateTime from
                = filter.since ? QDateTime(*filter.since, QTime(0, 0)) : QDateTime();
            // The upper bound is the start of the following day and is itself excluded. With
            // --until 2024-03-05 it is 2024-03-06 00:00, so a write at 23:59:59 on the 5th is
            // listed and one at midnight is not.
            const QDateTime to
                = filter.until ? QDateTime(filter.until->addDays(1), QTime(0, 0)) : QDateTime();
            history.readRule(*m_options.rule, std::nullopt, [&](const HistoryEntry &entry) {
                // An entry outside the period is passed over with true, since false is the answer
                // that reports a failed write.
                if ((from.isValid() && entry.time < from) || (to.isValid() && entry.time >= to))
                    return true;
                return list(entry);
            });
        } else {
            history.readCompany(m_options.company, filter, list);
        }
        // finish() has to run even when no entry was read, and it comes before the look at refused
        // because it may write as well: the text format puts out its rows only then. Either sign
        // of failure gives status 1.
        if (!listing.finish(message) || !refused.isEmpty()) {
            // A message set by finish() is kept; the write error fills in only when there is none.
            if (message.isEmpty())
                message = refused;
            return 1;
        }
        return 0;
    }

    // Walks the history's seal chain and says that it holds (0) or the first row where it
    // breaks (1).
    static int verify(CommandSession &session)
    {
        const std::unique_ptr<Database> database = session.openDatabase();
        const ChainCheck check = HistoryChain::verify(*database);
        // One line is printed in either case: the message of the first break, or the confirmation
        // with the number of rows checked.
        session.output().write(
            ((check.breaks ? check.breaks->message : ChainMessages::holds(check.rows)) + u'\n')
                .toUtf8());
        return check.breaks ? 1 : 0;
    }

    // The option members are initialised from fixed texts and stay const; what the user typed goes
    // to m_options.
    const QCommandLineOption m_company = CommandLine::companyOption(
        QStringLiteral("Código de la empresa cuyas reglas se listan."));
    const QCommandLineOption m_since { QStringLiteral("since"),
        QStringLiteral("Solo las escrituras desde el comienzo de este día."),
        QStringLiteral("AAAA-MM-DD") };
    const QCommandLineOption m_until { QStringLiteral("until"),
        QStringLiteral("Solo las escrituras hasta el final de este día."),
        QStringLiteral("AAAA-MM-DD") };
    // The value's parts are in the order parseRule() expects, separated by colons.
    const QCommandLineOption m_rule { QStringLiteral("rule"),
        QStringLiteral("Solo el historial de esta regla (la letra de su tipo de concepto, el "
                       "código del concepto y el del gasto), a través de cada cambio de su clave; "
                       "también el de una regla borrada."),
        QStringLiteral("TIPO:CONCEPTO:GASTO") };
    const QCommandLineOption m_format = CommandLine::formatOption(formats,
        QStringLiteral("text: una tabla alineada; csv: RFC 4180 con una fila de títulos; json: un "
                       "arreglo de objetos (por omisión, text)."));
    const QCommandLineOption m_verify { QStringLiteral("verify"),
        QStringLiteral("Verifica la cadena de sellos de todo el historial en vez de listarlo.") };

    // Written by read() and only looked at by run() and its helpers, so a run depends on a read()
    // that returned true. With --verify just the verify flag is set and the rest keep their
    // defaults.
    HistoryOptions m_options;
};

} // namespace

std::unique_ptr<Subcommand> historyCommand()
{
    return std::make_unique<HistoryCommand>();
}
