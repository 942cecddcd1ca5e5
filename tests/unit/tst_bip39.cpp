// BIP39 against the published English vectors (passphrase "TREZOR") and the word list asset.
// The vector rows are printed by bip39_vectors.py beside this file (python3-mnemonic).
#include "app/crypto/bip39.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSet>
#include <QtTest>

#include <algorithm>
#include <stdexcept>

namespace {

// Lower-case hex, because QByteArray::toHex() writes lower case and the comparison is byte for
// byte. The hash covers the raw file, so a changed line ending or an extra final newline breaks
// the match just as a changed word does.
const QByteArray kWordListSha256 = "2f5eed53a4727b4bf8880d8f3f199efc90e58503646d9ff8eff3a2ed3b24dbda";

// One row of the table below. The initialisers are positional, so the field order matters. entropy
// and seed are hex text: 32, 48 or 64 digits of entropy stand for 16, 24 or 32 bytes and give 12,
// 18 or 24 words, while a seed is 128 digits for 64 bytes. Long values are split into adjacent
// literals, which the compiler joins without a separator, so a phrase broken across lines needs
// its space inside the quotes.
struct TrezorVector {
    const char* entropy;
    const char* mnemonic;
    const char* seed;
};

// BIP-0039 English vectors, passphrase "TREZOR".
const TrezorVector kTrezorVectors[] = {
    {"00000000000000000000000000000000",
     "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about",
     "c55257c360c07c72029aebc1b53c05ed0362ada38ead3e3e9efa3708e53495531f09a6987599d18264c1e1c92f2cf141630c7a3"
     "c4ab7c81b2f001698e7463b04"},
    {"7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f",
     "legal winner thank year wave sausage worth useful legal winner thank yellow",
     "2e8905819b8723fe2c1d161860e5ee1830318dbf49a83bd451cfb8440c28bd6fa457fe1296106559a3c80937a1c1069be3a3a5b"
     "d381ee6260e8d9739fce1f607"},
    {"80808080808080808080808080808080",
     "letter advice cage absurd amount doctor acoustic avoid letter advice cage above",
     "d71de856f81a8acc65e6fc851a38d4d7ec216fd0796d0a6827a3ad6ed5511a30fa280f12eb2e47ed2ac03b5c462a0358d18d69f"
     "e4f985ec81778c1b370b652a8"},
    {"ffffffffffffffffffffffffffffffff", "zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo wrong",
     "ac27495480225222079d7be181583751e86f571027b0497b5b5d11218e0a8a13332572917f0f8e5a589620c6f15b11c61dee327"
     "651a14c34e18231052e48c069"},
    {"000000000000000000000000000000000000000000000000",
     "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
     "abandon abandon abandon abandon abandon agent",
     "035895f2f481b1b0f01fcf8c289c794660b289981a78f8106447707fdd9666ca06da5a9a565181599b79f53b844d8a71dd9f439"
     "c52a3d7b3e8a79c906ac845fa"},
    {"7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f",
     "legal winner thank year wave sausage worth useful legal winner thank year wave sausage worth useful "
     "legal will",
     "f2b94508732bcbacbcc020faefecfc89feafa6649a5491b8c952cede496c214a0c7b3c392d168748f2d4a612bada0753b52a1c7"
     "ac53c1e93abd5c6320b9e95dd"},
    {"808080808080808080808080808080808080808080808080",
     "letter advice cage absurd amount doctor acoustic avoid letter advice cage absurd amount doctor "
     "acoustic avoid letter always",
     "107d7c02a5aa6f38c58083ff74f04c607c2d2c0ecc55501dadd72d025b751bc27fe913ffb796f841c49b1d33b610cf0e91d3aa2"
     "39027f5e99fe4ce9e5088cd65"},
    {"ffffffffffffffffffffffffffffffffffffffffffffffff",
     "zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo when",
     "0cd6e5d827bb62eb8fc1e262254223817fd068a74b5b449cc2f667c3f1f985a76379b43348d952e2265b4cd129090758b3e3c2c"
     "49103b5051aac2eaeb890a528"},
    {"0000000000000000000000000000000000000000000000000000000000000000",
     "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
     "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon art",
     "bda85446c68413707090a52022edd26a1c9462295029f2e60cd7c4f2bbd3097170af7a4d73245cafa9c3cca8d561a7c3de6f5d4"
     "a10be8ed2a5e608d68f92fcc8"},
    {"7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f",
     "legal winner thank year wave sausage worth useful legal winner thank year wave sausage worth useful "
     "legal winner thank year wave sausage worth title",
     "bc09fca1804f7e69da93c2f2028eb238c227f2e9dda30cd63699232578480a4021b146ad717fbb7e451ce9eb835f43620bf5c51"
     "4db0f8add49f5d121449d3e87"},
    {"8080808080808080808080808080808080808080808080808080808080808080",
     "letter advice cage absurd amount doctor acoustic avoid letter advice cage absurd amount doctor "
     "acoustic avoid letter advice cage absurd amount doctor acoustic bless",
     "c0c519bd0e91a2ed54357d9d1ebef6f5af218a153624cf4f2da911a0ed8f7a09e2ef61af0aca007096df430022f7a2b6fb91661"
     "a9589097069720d015e4e982f"},
    {"ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff",
     "zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo vote",
     "dd48c104698c30cfe2b6142103248622fb7bb0ff692eebb00089b32d22484e1613912f0a5b694407be899ffd31ed3992c456cdf"
     "60f5d4564b8ba3f05a69890ad"},
    {"9e885d952ad362caeb4efe34a8e91bd2",
     "ozone drill grab fiber curtain grace pudding thank cruise elder eight picnic",
     "274ddc525802f7c828d8ef7ddbcdc5304e87ac3535913611fbbfa986d0c9e5476c91689f9c8a54fd55bd38606aa6a8595ad213d"
     "4c9c9f9aca3fb217069a41028"},
    {"6610b25967cdcca9d59875f5cb50b0ea75433311869e930b",
     "gravity machine north sort system female filter attitude volume fold club stay feature office ecology "
     "stable narrow fog",
     "628c3827a8823298ee685db84f55caa34b5cc195a778e52d45f59bcf75aba68e4d7590e101dc414bc1bbd5737666fbbef35d1f1"
     "903953b66624f910feef245ac"},
    {"68a79eaca2324873eacc50cb9c6eca8cc68ea5d936f98787c60c7ebc74e6ce7c",
     "hamster diagram private dutch cause delay private meat slide toddler razor book happy fancy gospel "
     "tennis maple dilemma loan word shrug inflict delay length",
     "64c87cde7e12ecf6704ab95bb1408bef047c22db4cc7491c4271d170a1b213d20b385bc1588d9c7b38f1b39d415665b8a9030c9"
     "ec653d75e65f847d8fc1fc440"},
    {"c0ba5a8e914111210f2bd131f3d5e08d",
     "scheme spot photo card baby mountain device kick cradle pact join borrow",
     "ea725895aaae8d4c1cf682c1bfd2d358d52ed9f0f0591131b559e2724bb234fca05aa9c02c57407e04ee9dc3b454aa63fbff483"
     "a8b11de949624b9f1831a9612"},
    {"6d9be1ee6ebd27a258115aad99b7317b9c8d28b6d76431c3",
     "horn tenant knee talent sponsor spell gate clip pulse soap slush warm silver nephew swap uncle crack "
     "brave",
     "fd579828af3da1d32544ce4db5c73d53fc8acc4ddb1e3b251a31179cdb71e853c56d2fcb11aed39898ce6c34b10b5382772db87"
     "96e52837b54468aeb312cfc3d"},
    {"9f6a2878b2520799a44ef18bc7df394e7061a224d2c33cd015b157d746869863",
     "panda eyebrow bullet gorilla call smoke muffin taste mesh discover soft ostrich alcohol speed nation "
     "flash devote level hobby quick inner drive ghost inside",
     "72be8e052fc4919d2adf28d5306b5474b0069df35b02303de8c1729c9538dbb6fc2d731d5f832193cd9fb6aeecbc469594a70e3"
     "dd50811b5067f3b88b28c3e8d"},
    {"23db8160a31d3e97dca3688e6d5b96ac",
     "cat swing flag economy stadium episode income home mobile hello toss floor",
     "5be416470b1e3ca9feeec2ff3cd38a8c38e73e01b2b75779572802b0377ccba6219ca0fcee09404199a2f654caadc3986019b2f"
     "816ebac4f622c0d2fbb25e208"},
    {"8197a4a47f0425faeaa69deebc05ca29c0a5b5cc76ceacc0",
     "light rule cinnamon wrap drastic word pride squirrel upgrade then income fatal apart sustain crack "
     "supply proud access",
     "4cbdff1ca2db800fd61cae72a57475fdc6bab03e441fd63f96dabd1f183ef5b782925f00105f318309a7e9c3ea6967c7801e46c"
     "8a58082674c860a37b93eda02"},
    {"066dca1a2bb7e8a1db2832148ce9933eea0f3ac9548d793112d9a95c9407efad",
     "all hour make first leader extend hole alien behind guard gospel lava path output census museum junior "
     "mass reopen famous sing advance salt reform",
     "26e975ec644423f4a4c4f4215ef09b4bd7ef924e85d1d17c4cf3f136c2863cf6df0a475045652c57eb5fb41513ca2a2d67722b7"
     "7e954b4b3fc11f7590449191d"},
    {"f30f8c1da665478f49b001d94c5fc452",
     "vessel ladder alter error federal sibling chat ability sun glass valve picture",
     "2aaa9242daafcee6aa9d7269f17d4efe271e1b9a529178d7dc139cd18747090bf9d60295d0ce74309a78852a9caadf0af48aae1"
     "c6253839624076224374bc63f"},
    {"c10ec20dc3cd9f652c7fac2f1230f7a3c828389a14392f05",
     "scissors invite lock maple supreme raw rapid void congress muscle digital elegant little brisk hair "
     "mango congress clump",
     "7b4a10be9d98e6cba265566db7f136718e1398c71cb581e1b2f464cac1ceedf4f3e274dc270003c670ad8d02c4558b2f8e39ede"
     "a2775c9e232c7cb798b069e88"},
    {"f585c11aec520db57dd353c69554b21a89b20fb0650966fa0a9d6f74fd989d8f",
     "void come effort suffer camp survey warrior heavy shoot primary clutch crush open amazing screen "
     "patrol group space point ten exist slush involve unfold",
     "01f5bced59dec48e362f2c45b5de68b9fd6c92c6634f44d6d40aab69056506f0e35524a518034ddc1192e1dacd32c1ed3eaa3c3"
     "b131c88ed8e7e54c49a5d0998"},
};

// A phrase and its seed, with no entropy because these rows test only the seed step. The four
// phrases also stand in kTrezorVectors with other seeds, which shows that the passphrase takes
// part in the result.
struct PlainVector {
    const char* mnemonic;
    const char* seed;
};

// The same phrases with the empty passphrase (python3-mnemonic's Mnemonic.to_seed(m, "")).
const PlainVector kPlainVectors[] = {
    {"abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about",
     "5eb00bbddcf069084889a8ab9155568165f5c453ccb85e70811aaed6f6da5fc19a5ac40b389cd370d086206dec8aa6c43daea66"
     "90f20ad3d8d48b2d2ce9e38e4"},
    {"ozone drill grab fiber curtain grace pudding thank cruise elder eight picnic",
     "e2f88a043776c828063d4c3c97173944d32cf847a925b6e40b0b8bd0b4bead3ba734bdda5250d4698b310a71c9934e1a48e5623"
     "15ce22bf85f89459df0e73a6c"},
    {"gravity machine north sort system female filter attitude volume fold club stay feature office ecology "
     "stable narrow fog",
     "31736b4f31612ece84404c74a5d3b938a092480eb89c11b81491f1a3657eb2fe50024610fbe814df55913a87ef741020fcf076a"
     "75a29aea0aba638126ba4c8bb"},
    {"hamster diagram private dutch cause delay private meat slide toddler razor book happy fancy gospel "
     "tennis maple dilemma loan word shrug inflict delay length",
     "17e4b5661796eeff8904550f8572289317ece7c1cc1316469f8f4c986c1ffd7b9f4c3aeac3e1713ffc21fa33707d09d57a2ece3"
     "58d72111ef7c7658e7b33f2d5"},
};

// Gives 64 lower-case hex digits, the form of kWordListSha256. Hex also keeps a failed comparison
// readable in the test log.
QByteArray sha256Hex(const QByteArray& data) {
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

// Returns the whole content, or an empty array when the file can't be opened. A missing file and
// an empty one look the same here, so callers check isEmpty() before hashing; otherwise a wrong
// path would show up as a puzzling hash mismatch. Paths starting with ":/" read from the Qt
// resources.
QByteArray readAll(const QString& path) {
    QFile file(path);
    // Opened without QIODevice::Text, so line endings are not translated and the hash sees the
    // bytes as stored.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data runs first and supplies
// the rows for the slot of the same name without the suffix. QVERIFY and QCOMPARE return from the
// slot on failure, so later lines may rely on what earlier ones checked.
class TestBip39 : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void wordListAssetHasThePublishedHash() {
        // VRNT_SOURCE_DIR has to be a string literal macro set by the build, since it is joined to
        // the path at compile time. The test reads the source tree while running, so the tree must
        // still be there.
        const QByteArray asset = readAll(QStringLiteral(VRNT_SOURCE_DIR "/assets/bip39_en.txt"));
        QVERIFY2(!asset.isEmpty(), "assets/bip39_en.txt is missing or empty");
        QCOMPARE(sha256Hex(asset), kWordListSha256);
    }

    // Checks the copy compiled into the program against the same hash as the asset on disk, so a
    // stale or altered resource is caught even when the asset itself is right.
    void wordListResourceHasThePublishedHash() {
        // Must come before the read below: until the resource is registered, the ":/" path doesn't
        // open and readAll() returns an empty array. The returned list is not needed here.
        crypto::bip39::wordList(); // registers the resource of the static vrnt_core library
        const QByteArray resource = readAll(QStringLiteral(":/bip39_en.txt"));
        QVERIFY2(!resource.isEmpty(), "resource :/bip39_en.txt is missing or empty");
        QCOMPARE(sha256Hex(resource), kWordListSha256);
    }

    // The position of a word is its value in a mnemonic, so order matters as much as content.
    // There are 2048 words because each one encodes 11 bits, and 2 to the power 11 is 2048.
    void wordListIsTheSortedEnglishList() {
        const QStringList& words = crypto::bip39::wordList();
        // Checked first because first(), at(3) and last() need a list that is long enough.
        QCOMPARE(words.size(), 2048);
        QCOMPARE(words.first(), QStringLiteral("abandon"));
        // Index 3 ties the list to the first vector. Sixteen zero bytes have a SHA-256 starting
        // with the hex digit 3, so the last word holds seven zero bits of entropy and the checksum
        // bits 0011, which is 3, or "about".
        QCOMPARE(words.at(3), QStringLiteral("about"));
        QCOMPARE(words.last(), QStringLiteral("zoo"));
        // A set drops duplicates, so a smaller size means a repeated word. The sort check below
        // would not notice one, since std::is_sorted accepts equal neighbours.
        QCOMPARE(QSet<QString>(words.begin(), words.end()).size(), 2048);
        QVERIFY(std::is_sorted(words.begin(), words.end()));
        // Compares addresses, not contents: wordList() has to return a reference to the same
        // object on each call. The reference taken at the top of this test relies on that object
        // staying alive.
        QCOMPARE(&crypto::bip39::wordList(), &words); // loaded once
    }

    // The column names and types must match the QFETCH lines in trezorVectors(), and the values in
    // a row follow the order of the addColumn calls.
    void trezorVectors_data() {
        QTest::addColumn<QByteArray>("entropy");
        QTest::addColumn<QString>("mnemonic");
        QTest::addColumn<QByteArray>("seed");
        for (const TrezorVector& v : kTrezorVectors) {
            const QString m = QString::fromLatin1(v.mnemonic);
            // The entropy prefix alone would repeat, so the word count is added: the all-zero rows
            // become "00000000/12", "00000000/18" and "00000000/24". The count is the number of
            // spaces plus one, which holds because the phrases use single spaces.
            const QByteArray name =
                QByteArray(v.entropy).left(8) + "/" + QByteArray::number(m.count(' ') + 1);
            // The entropy is decoded to bytes, as mnemonicFromEntropy() takes it, but the seed
            // stays hex text, because the test converts the computed seed to hex before comparing.
            QTest::newRow(name.constData()) << QByteArray::fromHex(v.entropy) << m << QByteArray(v.seed);
        }
    }

    // Takes one vector through encoding, validation and seed derivation. The last two steps use
    // the published phrase rather than the computed one, so each function is measured against the
    // vector and not against another function's output.
    void trezorVectors() {
        QFETCH(QByteArray, entropy);
        QFETCH(QString, mnemonic);
        QFETCH(QByteArray, seed);
        QCOMPARE(crypto::bip39::mnemonicFromEntropy(entropy), mnemonic);
        QVERIFY(crypto::bip39::validateMnemonic(mnemonic));
        QCOMPARE(crypto::bip39::seed(mnemonic, QStringLiteral("TREZOR")).toHex(), seed);
    }

    // The whole phrase serves as the row name, so a failure shows which phrase it was.
    void emptyPassphrase_data() {
        QTest::addColumn<QString>("mnemonic");
        QTest::addColumn<QByteArray>("seed");
        for (const PlainVector& v : kPlainVectors)
            QTest::newRow(v.mnemonic) << QString::fromLatin1(v.mnemonic) << QByteArray(v.seed);
    }

    // Leaving the passphrase out, passing a null QString and passing an empty one must give the
    // same seed. Qt tells null and empty strings apart through isNull(), but BIP39 appends the
    // passphrase to the salt text "mnemonic", where both add nothing.
    void emptyPassphrase() {
        QFETCH(QString, mnemonic);
        QFETCH(QByteArray, seed);
        QCOMPARE(crypto::bip39::seed(mnemonic).toHex(), seed);
        QCOMPARE(crypto::bip39::seed(mnemonic, QString()).toHex(), seed);
        QCOMPARE(crypto::bip39::seed(mnemonic, QStringLiteral("")).toHex(), seed);
    }

    // seed() must not trim or change case. A stray space or capital therefore leads to a different
    // seed and so to a different wallet, which is why callers have to clean up the input and
    // validate it first.
    void seedUsesThePhraseAsGiven() {
        const QString phrase = QString::fromLatin1(kPlainVectors[0].mnemonic);
        const QByteArray expected = QByteArray(kPlainVectors[0].seed);
        // Raw bytes, not hex: PBKDF2 with HMAC-SHA512 yields 512 bits here, which is 64 bytes.
        QCOMPARE(crypto::bip39::seed(phrase).size(), 64);
        QVERIFY(crypto::bip39::seed(phrase + QLatin1Char(' ')).toHex() != expected);
        QVERIFY(crypto::bip39::seed(phrase.toUpper()).toHex() != expected);
    }

    // The output is random, so the test checks properties instead of fixed values, over 200 draws
    // to make a fault that appears only now and then more likely to show.
    void generatedMnemonicsAreValidTwelveWords() {
        const QStringList& list = crypto::bip39::wordList();
        QSet<QString> seen;
        for (int i = 0; i < 200; ++i) {
            const QString mnemonic = crypto::bip39::generateMnemonic();
            // split() keeps empty parts, so a doubled, leading or trailing space would raise the
            // count above 12 or leave an empty word that is not in the list.
            const QStringList words = mnemonic.split(QLatin1Char(' '));
            QCOMPARE(words.size(), 12);
            for (const QString& word : words)
                QVERIFY2(list.contains(word), qPrintable(QStringLiteral("not in the list: %1").arg(word)));
            QVERIFY2(crypto::bip39::validateMnemonic(mnemonic), "a generated mnemonic fails its checksum");
            seen.insert(mnemonic);
        }
        // Twelve words carry 128 bits of entropy, so a repeat among 200 draws is not to be
        // expected by chance. A generator stuck on one value would leave a single entry in the
        // set.
        QCOMPARE(seen.size(), 200);
    }

    // Most rows start from one valid phrase and change a single thing, so a refusal can be put
    // down to that change. The phrase itself is shown to be valid by trezorVectors().
    void validationFailures_data() {
        QTest::addColumn<QString>("phrase");
        // Picked by position, so a row inserted earlier in kTrezorVectors changes the base phrase.
        // The "double space" row would then find no "drill " to replace and would hand over an
        // unchanged phrase.
        const QString valid = QString::fromLatin1(kTrezorVectors[12].mnemonic); // ozone ... picnic
        QStringList eleven = valid.split(' ');
        eleven.removeLast();
        QStringList unknown = valid.split(' ');
        // Replaces "curtain" and keeps twelve words, so the count can't be the reason for the
        // refusal.
        unknown[4] = QStringLiteral("bitcoin");
        QTest::newRow("eleven words") << eleven.join(' ');
        // The added word is in the list, which leaves the count as the fault: valid lengths are
        // 12, 15, 18, 21 and 24 words.
        QTest::newRow("thirteen words") << valid + QStringLiteral(" abandon");
        QTest::newRow("word outside the list") << unknown.join(' ');
        // Twelve times index 0 gives 128 zero bits of entropy and the checksum 0000, but that
        // entropy needs 0011. The matching phrase ends in "about".
        QTest::newRow("bad checksum") << QStringLiteral("abandon abandon abandon abandon abandon abandon "
                                                        "abandon abandon abandon abandon abandon abandon");
        // In a twelve-word phrase the last word holds seven bits of entropy and the four checksum
        // bits, so changing it alone can break the match.
        QTest::newRow("bad checksum, last word changed")
            << QStringLiteral("ozone drill grab fiber curtain grace pudding thank cruise elder eight pig");
        // repeated() leaves a space at the end, and trimmed() removes it so that the checksum is
        // the only fault. With all entropy bits set, the valid last word is "vote", as in the
        // vectors.
        QTest::newRow("24 words, bad checksum") << (QStringLiteral("zoo ").repeated(24).trimmed());
        QTest::newRow("empty") << QString();
        // replace() edits in place, so it works on a copy and leaves valid unchanged for the rows
        // that follow.
        QTest::newRow("double space")
            << QString(valid).replace(QStringLiteral("drill "), QStringLiteral("drill  "));
        QTest::newRow("trailing space") << valid + QLatin1Char(' ');
        QTest::newRow("capitals (callers lower-case)") << valid.toUpper();
        // Only a plain space separates words; other white space is not accepted in its place.
        QTest::newRow("tab separated") << QString(valid).replace(' ', '\t');
        QTest::newRow("non-ASCII") << QStringLiteral(
            "озон drill grab fiber curtain grace pudding thank cruise elder eight picnic");
        // One word of 100000 characters with no space at all: validation has to cope with
        // oversized input and still answer false.
        QTest::newRow("long garbage") << QStringLiteral("x").repeated(100000);
    }

    // The answer must be a plain false for whatever the user typed; an exception would not pass.
    void validationFailures() {
        QFETCH(QString, phrase);
        QVERIFY(!crypto::bip39::validateMnemonic(phrase));
    }

    // Validates the 12, 18 and 24 word phrases without the encoder. In trezorVectors() a failed
    // encoding ends the row before validation is reached, so this test still tells the two apart.
    void otherWordCountsValidate() {
        for (const TrezorVector& v : kTrezorVectors)
            QVERIFY2(crypto::bip39::validateMnemonic(QString::fromLatin1(v.mnemonic)), v.mnemonic);
    }

    // Entropy must be 16, 20, 24, 28 or 32 bytes. 15 and 17 lie on either side of the smallest
    // size, and 36 is a multiple of four but above the largest, so a check for divisibility alone
    // would let it through.
    void entropyOfWrongLengthIsRefused() {
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 crypto::bip39::mnemonicFromEntropy(QByteArray(15, 'a')));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 crypto::bip39::mnemonicFromEntropy(QByteArray(17, 'a')));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 crypto::bip39::mnemonicFromEntropy(QByteArray(36, 'a')));
        // Covers the two lengths the vectors lack. 20 bytes are 160 bits plus 5 checksum bits, and
        // 165 / 11 is 15 words; 28 bytes are 224 plus 7, and 231 / 11 is 21.
        QCOMPARE(crypto::bip39::mnemonicFromEntropy(QByteArray(20, '\0')).count(' ') + 1, 15);
        QCOMPARE(crypto::bip39::mnemonicFromEntropy(QByteArray(28, '\0')).count(' ') + 1, 21);
    }
};

// Supplies main() with a QCoreApplication, so the test runs without a display. The .moc include
// has to follow the class because Q_OBJECT is used in a .cpp file.
QTEST_GUILESS_MAIN(TestBip39)
#include "tst_bip39.moc"
