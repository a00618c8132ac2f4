#pragma once

#include <QString>

#include <memory>
#include <span>

class Subcommand;

// One subcommand of `vardel`, as `vardel <name> ...` starts it.
struct CommandEntry {
    const char *name;
    // What `vardel --help` says of it (UTF-8): what it does, its usage and where its help is.
    const char *summary;
    // A new command object: its options, how it reads them and how it runs.
    std::unique_ptr<Subcommand> (*make)();

    QString nameText() const { return QString::fromUtf8(name); }
    QString summaryText() const { return QString::fromUtf8(summary); }
};

// Every subcommand, in the order `vardel --help` lists them.
std::span<const CommandEntry> commandTable();

// The entry of `table` named `name`; null for none.
const CommandEntry *findCommand(std::span<const CommandEntry> table, const QString &name);
