#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// What a Varnet node's answers say, read once by nodeAnswers and handed to the screens as these
// values: a screen never looks at the node's JSON itself.

// One record of /transactions. A missing member, or one of another type, reads as the empty text;
// an amount that is not a number as 0, so such a record is still listed, charted and exported.
struct Transaction {
    QString type;
    QString from;
    QString to;
    QString timestamp;
    double amount = 0.0;

    bool operator==(const Transaction&) const = default;
};

// /stats: each figure absent when the node sent no number for it. A count sent as a real number
// is cut toward zero; values beyond the integer range are clamped.
struct NetworkStats {
    std::optional<double> totalSupply;
    std::optional<qint64> totalAddresses;
};

// /reserve of a node that reported no error.
struct Reserve {
    std::optional<double> coveragePercent; // absent when not a number
    std::optional<bool> fullyBacked;       // absent when missing or null
    bool fullyBackedReadable = true;       // false when "fully_backed" is there but not a bool
};

// /redeem. Once success is true the sale has happened, so nothing about the transaction ID may turn
// it into an error that invites a second sale: a missing or non-text ID is the empty text. A failure
// whose "error" is of the wrong kind is a broken answer (readable false).
struct RedeemAnswer {
    bool success = false;
    QString txId;  // on success
    QString error; // on failure; "Неизвестная ошибка" when the node named none
    bool readable = true;

    bool operator==(const RedeemAnswer&) const = default;
};
