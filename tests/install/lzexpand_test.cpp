// The LZ layer against the real encoder: mscompress's files decode byte for byte,
// and damaged ones are refused instead of being taken for good.
#include "platform/lzexpand/lzexpand.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <random>
#include <unistd.h>

namespace lz = platform::lzexpand;

namespace {

// A file that cannot be opened reads as an empty array, just like a file with no bytes, so a
// caller cannot tell the two apart from the result.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The fatal assertion needs a function returning void. It leaves only this helper, so the calling
// test runs on after a failed open.
void writeAll(const QString &path, const QByteArray &data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// mscompress's encoding of `data`.
QByteArray encode(const QTemporaryDir &dir, const QByteArray &data)
{
    writeAll(dir.filePath("in"), data);
    // mscompress writes its result beside the input as in_. An old one is removed first, so that a
    // run that produces nothing gives an empty array and not the previous encoding.
    QFile::remove(dir.filePath("in_"));
    QProcess p;
    p.setWorkingDirectory(dir.path());
    p.start("mscompress", {"in"});
    EXPECT_TRUE(p.waitForFinished(60000));
    return readAll(dir.filePath("in_"));
}

struct Decoded {
    lz::Result result;
    QByteArray data;
};

// Writes the bytes to a file because expand takes a path for its source but an open descriptor for
// its target. The descriptor is closed here before the output is read back.
Decoded decode(const QTemporaryDir &dir, const QByteArray &szdd)
{
    writeAll(dir.filePath("szdd"), szdd);
    const QString out = dir.filePath("out");
    const int fd = ::open(QFile::encodeName(out).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EXPECT_GE(fd, 0);
    const lz::Result r = lz::expand(QFile::encodeName(dir.filePath("szdd")).toStdString(), fd);
    ::close(fd);
    return {r, readAll(out)};
}

// A fixed seed gives the same bytes on every run, so a failure can be repeated.
QByteArray randomBytes(int size, unsigned seed)
{
    std::mt19937 gen(seed);
    QByteArray data(size, '\0');
    for (char &c : data)
        c = static_cast<char>(gen() & 0xff);
    return data;
}

// Repeats a 45-byte line and cuts it to exactly size bytes. text(16) is therefore "-----BEGIN PGP
// M", too short to hold any repeat of the line.
QByteArray text(int size)
{
    QByteArray data;
    while (data.size() < size)
        data += "-----BEGIN PGP MESSAGE----- Version: 2.6.3i\r\n";
    return data.left(size);
}

} // namespace

// The samples are made by a function and not stored as data, so each is built when its test runs
// and not while the suite is being registered.
struct Sample {
    const char *name;
    QByteArray (*make)();
};

class LzRoundTrip : public ::testing::TestWithParam<Sample> {};

TEST_P(LzRoundTrip, DecodesMscompressByteForByte)
{
    QTemporaryDir dir;
    const QByteArray data = GetParam().make();
    const QByteArray szdd = encode(dir, data);
    // The length 8 is given explicitly because the signature holds bytes outside ASCII. The check
    // also stops the test here if mscompress delivered nothing.
    ASSERT_TRUE(szdd.startsWith(QByteArray("SZDD\x88\xf0\x27\x33", 8)));
    // Reads the in_ file that encode left in the directory, so the header is checked apart from
    // the decoding below.
    auto header = lz::readHeader(QFile::encodeName(dir.filePath("in_")).toStdString());
    ASSERT_TRUE(header);
    EXPECT_EQ(header->length, static_cast<uint64_t>(data.size()));
    const Decoded d = decode(dir, szdd);
    EXPECT_EQ(d.result, lz::Ok);
    // Compared as a bool so that a mismatch prints two sizes and not up to 100,000 bytes of data.
    EXPECT_TRUE(d.data == data) << "decoded " << d.data.size() << " of " << data.size() << " bytes";
}

// Around the 4,096-byte window and the block of eight items, random data that does not
// compress at all, long repeats, and a real program.
INSTANTIATE_TEST_SUITE_P(Sizes, LzRoundTrip,
    ::testing::Values(Sample{"Sixteen", [] { return text(16); }},
                      Sample{"Window4095", [] { return text(4095); }},
                      Sample{"Window4096", [] { return text(4096); }},
                      Sample{"Window4097", [] { return text(4097); }},
                      Sample{"Random", [] { return randomBytes(100000, 7); }},
                      Sample{"Repeats", [] { return QByteArray(70000, 'A'); }},
                      Sample{"Program", [] {
                          return readAll(qEnvironmentVariable("VELLORA_PROGRAM_DIR") + "/winhelp");
                      }}),
    [](const auto &info) { return std::string(info.param.name); });

// Each form of damage gets its own copy of a good file and returns the bad one, so the forms do
// not affect each other.
struct Damage {
    const char *name;
    QByteArray (*apply)(QByteArray szdd);
};

class LzDamaged : public ::testing::TestWithParam<Damage> {};

TEST_P(LzDamaged, IsRefused)
{
    QTemporaryDir dir;
    // Repeating text followed by random bytes, so the damaged file has both a part that compresses
    // well and one that hardly does.
    const QByteArray szdd = encode(dir, text(20000) + randomBytes(3000, 1));
    // Without this check a failed mscompress run would hand empty data to the damage functions,
    // and the one for BadMagic writes to index 3.
    ASSERT_FALSE(szdd.isEmpty());
    EXPECT_EQ(decode(dir, GetParam().apply(szdd)).result, lz::BadValue);
}

// Changes the decoded length stored in the four bytes at offset 10 and leaves the compressed data
// alone. A delta of -1 becomes 4294967295, and adding it wraps round to one less: 20000 turns into
// 19999.
QByteArray withLength(QByteArray szdd, int delta)
{
    quint32 length = 0;
    memcpy(&length, szdd.constData() + 10, 4);
    length += static_cast<quint32>(delta);
    memcpy(szdd.data() + 10, &length, 4);
    return szdd;
}

// HeaderOnly keeps 14 bytes, which is the end of the length field at 10 to 13. The two length
// cases are off by a single byte, so the decoder has to compare the announced length exactly with
// what the data yields, in both directions.
INSTANTIATE_TEST_SUITE_P(Forms, LzDamaged,
    ::testing::Values(Damage{"BadMagic", [](QByteArray s) { s[3] = 'X'; return s; }},
                      Damage{"HeaderOnly", [](QByteArray s) { return s.left(14); }},
                      Damage{"Cut", [](QByteArray s) { return s.left(s.size() / 2); }},
                      Damage{"CutByOneByte", [](QByteArray s) { return s.left(s.size() - 1); }},
                      Damage{"TrailingBytes", [](QByteArray s) { return s + QByteArray("trailing bytes"); }},
                      Damage{"LengthTooLong", [](QByteArray s) { return withLength(s, 1); }},
                      Damage{"LengthTooShort", [](QByteArray s) { return withLength(s, -1); }},
                      Damage{"PlainFile", [](QByteArray) { return text(5000); }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(LzErrors, MissingSourceAndFailedWrite)
{
    QTemporaryDir dir;
    // The target is a working one, so the error can only come from the missing source.
    const int fd = ::open("/dev/null", O_WRONLY);
    EXPECT_EQ(lz::expand(QFile::encodeName(dir.filePath("none")).toStdString(), fd), lz::BadInHandle);
    ::close(fd);

    // A full disk: the write error is told apart from a bad file.
    writeAll(dir.filePath("szdd"), encode(dir, text(50000)));
    // On Linux /dev/full opens normally and then fails each write with "no space left", which
    // stands in for a full disk while the source file is good.
    const int full = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    EXPECT_EQ(lz::expand(QFile::encodeName(dir.filePath("szdd")).toStdString(), full), lz::WriteError);
    ::close(full);
}
