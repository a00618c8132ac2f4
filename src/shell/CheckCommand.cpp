/*
 * Checks the stored or past rules of one company from the command line and prints the findings as
 * text, CSV or JSON. The runner calls describe() and declare() to build the parser, then read() to
 * copy the parsed values into the members, and run() last, which relies on those members. run()
 * confirms the company, swaps in a table of past rules when an instant was given, writes the
 * listing to the session's output and derives the exit status from the errors found.
 */
#include "AsOfOption.h"
#include "AsOfRuleTable.h"
#include "CommandLine.h"
#include "FindingListing.h"
#include "HelpText.h"
#include "ItemType.h"
#include "RuleSetCheck.h"
#include "Subcommand.h"
#include "VNmIcimpDmr.h"

#include <QCommandLineParser>
#include <QIODevice>

namespace {

enum class Format { Text, Csv, Json };

// The names are matched exactly, capitals included, and their order here is the order shown in the
// option's help and in the complaint about an unknown format.
constexpr CommandLine::FormatName<Format> formats[] = {
    { "text", Format::Text },
    { "csv", Format::Csv },
    { "json", Format::Json },
};

// `vardel check`: the check of one company's stored rules, printed without a screen. Exits with
// 0 when nothing is an error, 1 when a finding is or the check cannot be made.
class CheckCommand : public Subcommand {
public:
    void describe(HelpDescription &description) const override
    {
        // The limit quoted in the help is filled in from RuleSetCheck::namedExpenseGaps, so the
        // text follows the constant when it changes.
        description
            .paragraph(QStringLiteral(
                "Revisa sin pantalla las reglas de imputación guardadas de una empresa."))
            .paragraph(QStringLiteral("Cada hallazgo es de una de tres clases:"))
            .item(QStringLiteral("Error"),
                QStringLiteral("un código que falta en su maestro, una regla sin contrapartida o "
                               "un gasto general junto a otras reglas."))
            .item(QStringLiteral("Aviso"),
                QStringLiteral("una cuenta de grupo, o la misma cuenta en los dos lados."))
            .item(QStringLiteral("Cobertura"),
                QStringLiteral("un concepto o un gasto particular sin ninguna regla."))
            .paragraph(QStringLiteral(
                "Los gastos particulares sin regla se nombran uno a uno hasta %1, concepto por "
                "concepto mientras caben todos los de uno; cada concepto siguiente es un solo "
                "hallazgo, sin gasto, que dice cuántos le faltan.")
                           .arg(RuleSetCheck::namedExpenseGaps))
            .paragraph(QStringLiteral(
                "Estado de salida: 0 cuando ningún hallazgo es un error, 1 cuando alguno lo es o "
                "la revisión no se puede hacer, 2 ante un error de uso."));
    }

    void declare(QCommandLineParser &parser) const override
    {
        parser.addOptions({ m_company, m_tab, m_format, m_asOf });
    }

    bool read(const QCommandLineParser &parser, QString &message) override
    {
        // Presence is asked of the parser because the members cannot tell it: 0, the initial value
        // of m_companyCode, is also a code that parseCompany() accepts.
        if (!parser.isSet(databaseOption()) || !parser.isSet(m_company)) {
            message = QStringLiteral("check necesita --db y --company. Vea vardel check --help.");
            return false;
        }
        // The checks stop at the first failure, so `message` describes one problem even when
        // several options are wrong.
        if (!readExistingDatabase(parser, message)
            || !CommandLine::parseCompany(parser.value(m_company), m_companyCode, message))
            return false;
        // Without --tab this succeeds and leaves m_type empty, which run() takes as every type.
        if (!CommandLine::readTab(parser, m_tab, m_type, message))
            return false;
        return CommandLine::readFormat(parser, m_format, formats, m_chosen, message)
            && AsOfOption::parse(parser, m_asOf, m_instant, message);
    }

    int run(CommandSession &session, QString &message) override
    {
        // Comes before any rule is read, so a company that is refused yields no listing. An
        // Exception raised here or further down is not caught in this method; the runner prints
        // its message and exits with 1.
        session.requireCompany(m_companyCode);
        RuleSetCheck check(session.rules());
        // The check's statements read the rules as of the instant from a table of the session's.
        std::optional<AsOfRuleTable> asOfTable;
        // The table object is declared outside this block because check.run() uses its name after
        // the block ends; declared inside, it would be destroyed before the check reads from it.
        if (m_instant) {
            const std::optional<RulesAsOf> rules
                = AsOfOption::read(session.server(), m_companyCode, *m_instant, message);
            // Nothing has been printed yet at this point: the reason is already in `message`,
            // which the runner prints to the standard error.
            if (!rules)
                return 1;
            asOfTable.emplace(session.server().database(), m_companyCode, rules->packet());
            check.setRuleTable(asOfTable->name());
        }
        // A null type stands for every type. A text in m_type has already passed parseTab(), so
        // find() knows it and a mistyped letter cannot widen the check to all types.
        const QList<Finding> findings
            = check.run(m_companyCode, m_type.isEmpty() ? nullptr : ItemTypes::find(m_type));
        // Text and CSV arrive as QString and are encoded as UTF-8 here, whatever the locale; the
        // JSON listing is written as it comes.
        switch (m_chosen) {
        case Format::Text:
            session.output().write(FindingListing::text(findings).toUtf8());
            break;
        case Format::Csv:
            session.output().write(FindingListing::csv(findings).toUtf8());
            break;
        case Format::Json:
            session.output().write(FindingListing::json(findings));
            break;
        }
        // Warnings and coverage gaps do not affect the status: three warnings and no error give 0,
        // while a single error among them gives 1. The status 2 of a usage error comes from the
        // parsing, before this method runs.
        return RuleSetFindings::count(findings, Severity::Error) > 0 ? 1 : 0;
    }

private:
    // The option objects are members because declare() registers them and read() looks them up
    // again; both must use the same names.
    const QCommandLineOption m_company
        = CommandLine::companyOption(QStringLiteral("Código de la empresa revisada."));
    const QCommandLineOption m_tab = CommandLine::tabOption(
        QStringLiteral("Revisa solo las reglas y los conceptos de este tipo (por omisión, todos "
                       "los tipos)."));
    const QCommandLineOption m_format = CommandLine::formatOption(formats,
        QStringLiteral("text: una tabla alineada con los totales por clase; csv: RFC 4180 con una "
                       "fila de títulos; json: un arreglo de objetos (por omisión, text)."));

    const QCommandLineOption m_asOf = AsOfOption::option(QStringLiteral("Revisa"));

    int m_companyCode = 0; // --company
    QString m_type; // --tab: the one item type checked; empty for every type
    Format m_chosen = Format::Text; // --format
    std::optional<QDateTime> m_instant; // --as-of: the rules then; unset for the stored ones
};

} // namespace

std::unique_ptr<Subcommand> checkCommand()
{
    return std::make_unique<CheckCommand>();
}
