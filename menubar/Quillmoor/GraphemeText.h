// Counting and cutting text by user-perceived characters (extended grapheme
// clusters): a letter with its combining marks, an emoji sequence or a flag
// is one character.
#pragma once

#include <QString>

int graphemeCount(const QString &text);

// The first `count` characters of `text`, never splitting one.
QString firstGraphemes(const QString &text, int count);
