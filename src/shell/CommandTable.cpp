/*
 * Holds the table of the shell's subcommands and finds one by its name. Each entry joins the name
 * typed by the user, a Spanish summary with the usage, and the function that makes the command
 * object. The runner calls that function only for the entry it is given, so listing or searching
 * the table creates no command.
 */
#include "CommandTable.h"

#include "Subcommand.h"

#include <algorithm>

// Each subcommand's own file makes its command object.
std::unique_ptr<Subcommand> checkCommand();
// These functions are declared here and not in a header, so the signature has to be kept equal to
// the definition by hand; a definition missing under this name shows up only when linking. A new
// subcommand needs its declaration here and its entry in the table below.
std::unique_ptr<Subcommand> initCommand();
std::unique_ptr<Subcommand> historyCommand();
std::unique_ptr<Subcommand> simulateCommand();
std::unique_ptr<Subcommand> compareCommand();
std::unique_ptr<Subcommand> loadCommand();
std::unique_ptr<Subcommand> importCommand();
std::unique_ptr<Subcommand> copyCommand();
std::unique_ptr<Subcommand> exportCommand();
std::unique_ptr<Subcommand> grantCommand();
std::unique_ptr<Subcommand> settingsCommand();
std::unique_ptr<Subcommand> pendingCommand();

namespace {

// The fields are filled by position: name, summary, maker. Names must be unique, because a search
// stops at the first match and a second entry of the same name would never be reached. They must
// also stay plain ASCII, since findCommand() reads them as Latin-1. The summaries repeat the
// options by hand, so a change to what a command declares has to be carried over here.
constexpr CommandEntry commands[] = {
    { "check",
        "Revisa las reglas guardadas de una empresa: vardel check --db BASE --company N [--tab "
        "LETRA] [--format text|csv|json] [--as-of FECHA] (vea vardel check --help).",
        checkCommand },
    { "init",
        "Prepara una base de datos nueva, vacía o con los datos de demostración: vardel init --db "
        "BASE [--demo] (vea vardel init --help).",
        initCommand },
    { "history",
        "Lista el historial de las reglas de una empresa: vardel history --db BASE --company N "
        "[--since FECHA] [--until FECHA] [--rule TIPO:CONCEPTO:GASTO] [--format text|csv|json]; "
        "vardel history --verify --db BASE revisa que la cadena de sellos del historial se "
        "mantenga (vea vardel history --help).",
        historyCommand },
    { "simulate",
        "Muestra el asiento que harían los totales de una nómina: vardel simulate --db BASE "
        "--company N --amounts ARCHIVO [--format text|csv|json|pdf] [--out ARCHIVO] [--as-of "
        "FECHA] (vea vardel simulate --help).",
        simulateCommand },
    { "compare",
        "Compara dos asientos de una nómina, con las reglas de hoy, las de una fecha o lo que "
        "recibió el mayor, y escribe el ajuste entre dos reglas: vardel compare --db BASE "
        "--company N --amounts ARCHIVO --as-of FECHA --now|--ledger ARCHIVO [--adjustment "
        "ARCHIVO] [--format text|csv|json|pdf] (vea vardel compare --help).",
        compareCommand },
    { "load",
        "Carga un maestro de una empresa desde CSV o XLSX: vardel load --db BASE --master MAESTRO "
        "[--company N] [--dry-run] [--format text|json] ARCHIVO (vea vardel load --help).",
        loadCommand },
    { "import",
        "Importa un archivo CSV o XLSX de reglas, todas o ninguna: vardel import --db BASE "
        "--company N ARCHIVO [--dry-run] [--format text|json] (vea vardel import --help).",
        importCommand },
    { "copy",
        "Copia las reglas de una empresa en otra: vardel copy --db BASE --from N --to M [--tab "
        "LETRAS] [--map ARCHIVO] [--replace] [--dry-run] [--format text|json] (vea vardel copy "
        "--help).",
        copyCommand },
    { "export",
        "Escribe las reglas de una empresa en un archivo: vardel export --db BASE --company N "
        "[--tab LETRA] --format csv|xlsx --out ARCHIVO [--as-of FECHA] (vea vardel export "
        "--help).",
        exportCommand },
    { "grant",
        "Da a un rol de PostgreSQL uno de los niveles del módulo: vardel grant --db BASE --role "
        "ROL --level lectura|edicion (vea vardel grant --help).",
        grantCommand },
    { "settings",
        "Muestra o cambia los controles de una empresa sobre los cambios de sus reglas: vardel "
        "settings --db BASE --company N [--approval on|off] (vea vardel settings --help).",
        settingsCommand },
    { "pending",
        "Los cambios de las reglas que esperan aprobación o su fecha: vardel pending "
        "list|approve|reject|renew --db BASE --company N [--id K] [--reason TEXTO], o vardel "
        "pending "
        "apply --due --db BASE (vea vardel pending --help).",
        pendingCommand },
};

} // namespace

std::span<const CommandEntry> commandTable()
{
    // The span takes its length from the array, so there is no count to update when an entry is
    // added. The array lives as long as the program, which keeps the span, and pointers to its
    // entries, valid.
    return commands;
}

// Returns a pointer into `table` and not a copy, so it is valid only while the storage behind the
// span is; null means that no entry has the name, and the caller has to test for it.
const CommandEntry *findCommand(std::span<const CommandEntry> table, const QString &name)
{
    // The comparison is exact and distinguishes capitals: "copy" passes over seven entries and
    // matches the eighth, while "Copy", "cop" and an empty text match none.
    const auto found = std::find_if(table.begin(), table.end(),
        [&name](const CommandEntry &entry) { return name == QLatin1String(entry.name); });
    return found == table.end() ? nullptr : &*found;
}
