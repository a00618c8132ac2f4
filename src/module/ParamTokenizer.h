#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// The free parameter string handed over at load, cut into its tokens.
struct ParamTokens {
    // One item per token, in the order found; empty items and duplicates kept.
    QStringList items;
    // The last item whose upper case begins with "AND", as typed; empty when none does.
    QString andItem;
};

// Cuts `text` into tokens. A token is a run of characters ended by a blank (U+0020 only: tabs
// and other control characters belong to the token), or the text between two double quotes,
// which may hold blanks. Every item is trimmed of characters up to U+0020; any run of blanks
// and control characters between tokens is one separator.
//
// Cases the host is not meant to produce, decided here so that every input has one outcome:
// - blanks before the first token are skipped like any other separator: no empty first item;
// - a double quote inside a token ends that token and opens a quoted one ("ab\"c d\"" gives
//   "ab" and "c d"), so no character of the input is lost;
// - an opening quote without a closing one takes the rest of the text as its token;
// - the text may be of any length.
ParamTokens tokenizeParams(QStringView text);

// Runs the tokenizer on the host's gStParHpv: gSlParams receives a new list of the items and
// gStParHpv the AND item (or becomes empty).
void TokenizarParametros();
