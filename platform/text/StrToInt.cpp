/*
 * Reads the text once from left to right: spaces, a sign, a base prefix and digits each move one
 * index on, and the number stands only if that index ends at the end of the text.
 */
#include "platform/text/StrToInt.h"

#include "platform/errors/Error.h"

#include <limits>

namespace {

int digitValue(char16_t c, int base)
{
    int value = -1;
    if (c >= u'0' && c <= u'9')
        value = c - u'0';
    else if (c >= u'a' && c <= u'f')
        value = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
        value = c - u'A' + 10;
    // In base 10 the letter "F" gives 15, which is not below the base, so it ends the digits like
    // any other character.
    return value < base ? value : -1;
}

} // namespace

qint32 StrToInt(const QString &text)
{
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size && text.at(i) == u' ')
        ++i;

    bool negative = false;
    if (i < size && (text.at(i) == u'+' || text.at(i) == u'-')) {
        negative = text.at(i) == u'-';
        ++i;
    }

    int base = 10;
    if (i < size && text.at(i) == u'$') {
        base = 16;
        ++i;
    } else if (i < size && (text.at(i) == u'x' || text.at(i) == u'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < size && text.at(i) == u'0' && (text.at(i + 1) == u'x' || text.at(i + 1) == u'X')) {
        base = 16;
        i += 2;
    }

    // The magnitude may reach 2^31 for the most negative value.
    const qint64 limit = negative ? qint64(1) << 31 : std::numeric_limits<qint32>::max();
    qint64 magnitude = 0;
    const qsizetype firstDigit = i;
    for (; i < size; ++i) {
        const int digit = digitValue(text.at(i).unicode(), base);
        if (digit < 0)
            break;
        magnitude = magnitude * base + digit;
        // Checked after each digit, so the 64-bit product cannot overflow however many digits
        // follow.
        if (magnitude > limit)
            throw Error::notValidInteger(text);
    }
    // "$" or "-" alone stops at firstDigit; "12 " stops at 2 of 3.
    if (i == firstDigit || i != size)
        throw Error::notValidInteger(text);
    return qint32(negative ? -magnitude : magnitude);
}
