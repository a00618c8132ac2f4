#pragma once

#include <QStringList>

#include <memory>

class QCoreApplication;
struct CommandEntry;

// Runs `vardel <entry's name> ...` (`arguments`: the program name first): parses the command
// line, prints the help (0) or a usage error (2), finds the PostgreSQL password, runs the command
// on the database it named and prints its failure as "vardel: <message>". Returns the command's
// exit status, or 1 when standard output did not take all it printed. `application` is the one
// the command line was read in; a command that draws with fonts gets a GUI one in its place.
int runSubcommand(const CommandEntry &entry, const QStringList &arguments,
    std::unique_ptr<QCoreApplication> &application);
