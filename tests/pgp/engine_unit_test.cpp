// Units of the PGP engine that need no keys: the command line, the
// configuration file, armour parts, packet framing and the listing columns.
#include "armor.h"
#include "config.h"
#include "listing.h"
#include "options.h"
#include "packets.h"
#include "tempfiles.h"
#include "util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

using namespace pgp;

// Each command line is parsed and flattened to one string, so a switch set by mistake fails a case
// just as a missing one does. The cases show that a value may follow its switch as the next
// argument ("-z", "p w") or be attached to it ("-zsecret").
TEST(Options, SwitchWordsAndValues)
{
    struct Case {
        std::vector<std::string> args;
        std::string expect; // letters set, then operands
    };
    // The order is fixed here, whatever the order on the command line: switch letters, key
    // command, z, u, settings, operands. An expected string must follow it, as in the first case,
    // where -u comes before -z but z= is printed first.
    auto describe = [](const Options &o) {
        std::string s;
        if (o.encrypt) s += 'e';
        if (o.sign) s += 's';
        if (o.conventional) s += 'c';
        if (o.wipe) s += 'w';
        if (o.armor) s += 'a';
        if (o.textMode) s += 't';
        if (o.more) s += 'm';
        if (o.detach) s += 'b';
        if (o.keepSig) s += 'd';
        if (o.preserveName) s += 'p';
        // Letters after k belong to the key command. "-kxa" must print "kxa"; if its a also set
        // armor, the string would be "akxa". A letter before k, as in "-mkvv", is still a switch
        // of its own.
        if (o.keyCommand) s += "k" + o.keyLetters;
        // An empty pass phrase counts as given: "-z" followed by "" prints " z=", while a line
        // without -z prints nothing here.
        if (o.passPhrase) s += " z=" + *o.passPhrase;
        if (o.signer) s += " u=" + *o.signer;
        // Setting names arrive in lower case with their values unchanged, and a name without "="
        // gets "on".
        for (const auto &[k, v] : o.settings) s += " +" + k + "=" + v;
        for (const auto &op : o.operands) s += " [" + op + "]";
        return s;
    };
    const Case cases[] = {
        {{"-eswatm", "f.txt", "alice", "bob", "-u", "me", "-z", "p w"}, "eswatm z=p w u=me [f.txt] [alice] [bob]"},
        {{"-sta", "f", "+clearsig", "-zsecret"}, "sat z=secret +clearsig=on [f]"},
        {{"-cwa", "f", "-z", ""}, "cwa z= [f]"},
        {{"-mkvv", "x", "ring.pgp"}, "mkvv [x] [ring.pgp]"},
        {{"-kxa", "id", "out"}, "kxa [id] [out]"},
        {{"-krs", "id"}, "krs [id]"},
        {{"-p", "f.pgp", "+ArmorLines=0"}, "p +armorlines=0 [f.pgp]"},
        {{"-sb", "f"}, "sb [f]"},
    };
    for (const auto &c : cases) {
        auto r = parseOptions(c.args);
        ASSERT_TRUE(r.error.empty()) << r.error;
        EXPECT_EQ(describe(r.options), c.expect);
    }
    // An unknown letter, -z as the last argument with nothing after it, and an unknown key command
    // letter must each give an error text.
    EXPECT_FALSE(parseOptions({"-q"}).error.empty());
    EXPECT_FALSE(parseOptions({"f", "-z"}).error.empty());
    EXPECT_FALSE(parseOptions({"-kq"}).error.empty());
}

TEST(Config, ParsesPgpSettings)
{
    Config c;
    // The text mixes spacing, letter case, quotes and an indented line, and its last line has no
    // line end. The tail after "off" must be dropped, or the value would not read as off.
    c.parse("# comment line\r\n"
            "MyName = \"Key Holder\"\r\n"
            "ARMORLINES=500\r\n"
            "Compress = off # Verbose = 0\r\n"
            "  PubRing = \"c:\\pgp\\pubring.pgp\"\r\n"
            "Verbose = 2");
    EXPECT_EQ(c.get("myname"), "Key Holder");
    EXPECT_EQ(c.number("Armorlines", 720), 500);
    // The default passed is the opposite of the expected answer, so false can only come from the
    // parsed value.
    EXPECT_FALSE(c.flag("compress", true));
    EXPECT_EQ(c.number("verbose", 1), 2);
    EXPECT_EQ(c.get("pubring"), "c:\\pgp\\pubring.pgp");
    // This name is not in the text, so the caller's default comes back.
    EXPECT_EQ(c.number("cert_depth", 4), 4);
    // Override replaces the 500 read above, as the command line's +armorlines=0 would. Neither 500
    // nor the default 720 may show through.
    c.override({{"armorlines", "0"}});
    EXPECT_EQ(c.number("armorlines", 720), 0);
}

TEST(Paths, OutputNames)
{
    EXPECT_EQ(forceExtension("/a/b/~cbdump.tmp", ".asc"), "/a/b/~cbdump.asc");
    EXPECT_EQ(stripExtension("/a/b/~cbdump.asc"), "/a/b/~cbdump");
    // Only a dot in the last path component starts an extension; the one in "a.dir" is left alone.
    EXPECT_EQ(forceExtension("/a.dir/file", ".pgp"), "/a.dir/file.pgp");
    // A dot that begins the file name is not an extension, so nothing is stripped.
    EXPECT_EQ(stripExtension("/a/.hidden"), "/a/.hidden");
    // Unlike forceExtension, defaultExtension adds its extension only where the name has none.
    EXPECT_EQ(defaultExtension("key", ".asc"), "key.asc");
    EXPECT_EQ(defaultExtension("key.txt", ".asc"), "key.txt");
}

TEST(Armor, SplitAndJoinRoundTrip)
{
    std::string text = "-----BEGIN PGP MESSAGE-----\r\nVersion: x\r\n\r\n";
    // Every line repeats a letter of its own, A to Y, so a lost or misplaced line shows when the
    // joined text is compared.
    for (int i = 0; i < 25; ++i)
        text += std::string(64, static_cast<char>('A' + i)) + "\r\n";
    text += "=AbCd\r\n-----END PGP MESSAGE-----\r\n";
    // The process id in the name keeps runs at the same time out of each other's directory.
    auto dir = std::filesystem::temp_directory_path() / ("armor-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string asc = (dir / "m.asc").string();

    EXPECT_EQ(splitArmor(asc, text, 0).size(), 1u);       // 0 = never split
    EXPECT_EQ(splitArmor(asc, text, 1000).size(), 1u);    // short enough
    // 25 data lines at 10 to a part need three parts: 10, 10 and the remaining 5.
    auto parts = splitArmor(asc, text, 10);
    ASSERT_EQ(parts.size(), 3u);
    // The part number takes the place of the extension's last letter: m.asc becomes m.as1, m.as2
    // and m.as3.
    EXPECT_EQ(parts[0].name, (dir / "m.as1").string());
    EXPECT_EQ(parts[2].name, (dir / "m.as3").string());
    EXPECT_EQ(parts[1].text.rfind("-----BEGIN PGP MESSAGE, PART 02/03-----", 0), 0u);
    // The join below is handed only the first part, so the others have to be on disk under their
    // part names.
    for (const auto &p : parts)
        ASSERT_TRUE(writeFileAtomic(p.name, p.text));
    std::string err;
    auto joined = joinArmorParts(parts[0].name, parts[0].text, err);
    ASSERT_TRUE(joined) << err;
    EXPECT_EQ(*joined, text);

    std::filesystem::remove(parts[2].name);
    // With the third file gone the join must fail and name the missing part, not return a
    // shortened message.
    EXPECT_FALSE(joinArmorParts(parts[0].name, parts[0].text, err));
    EXPECT_NE(err.find("part 3"), std::string::npos);
    EXPECT_FALSE(joinArmorParts(asc, text, err)); // not a first part
    std::filesystem::remove_all(dir);
}

TEST(Packets, HeadersOldAndNew)
{
    struct Case { std::string bytes; int tag; std::size_t hlen, blen; bool partial; };
    // Byte 0x99 has bit 6 clear, so it is old format: tag (0x99 >> 2) & 15 = 6, and length type 1
    // means two bytes, 0x010d = 269. In new format, c5 fb gives (0xc5 - 192) * 256 + 0xfb + 192 =
    // 1723. The case with zero bytes needs an explicit size, since a plain literal would end at
    // the first zero.
    const Case cases[] = {
        {"\x99\x01\x0d", 6, 3, 269, false},             // old format, 2-byte length
        {"\xa3\x01", 8, 1, 0, true},                     // old format, indeterminate
        {"\xcb\x05", 11, 2, 5, false},                   // new format, 1 byte
        {"\xcb\xc5\xfb", 11, 3, 5 * 256 + 0xfb + 192, false},
        {std::string("\xcb\xff\x00\x01\x00\x00", 6), 11, 6, 65536, false},
        {"\xcb\xf0", 11, 2, 65536, true},                // partial 2^16
    };
    for (const auto &c : cases) {
        auto h = parseHeader(c.bytes);
        ASSERT_TRUE(h);
        EXPECT_EQ(h->tag, c.tag);
        EXPECT_EQ(h->headerLength, c.hlen);
        // An indeterminate old-format header holds no length, so the 0 in that case is not
        // compared.
        if (!(c.partial && c.tag == 8)) {
            EXPECT_EQ(h->bodyLength, c.blen);
        }
        EXPECT_EQ(h->partial, c.partial);
    }
    // A packet's first byte has its top bit set; 'p' is 0x70, so this is no header.
    EXPECT_FALSE(parseHeader("plain text"));
    // The lengths sit on both sides of the points where the encoding grows: 191 is the last for
    // one byte, 8383 the last for two, and 8384 needs the five-byte form.
    for (std::size_t len : {0u, 191u, 192u, 8383u, 8384u, 100000u}) {
        auto h = parseHeader(newHeader(TagLiteral, len));
        ASSERT_TRUE(h);
        EXPECT_EQ(h->bodyLength, len);
    }
}

TEST(Packets, NewHeaderCutShortOrAtItsLargest)
{
    // The cuts fall after the tag, inside a two-byte length and inside a four-byte length. Each
    // must be refused, not read past its end.
    for (const std::string &cut : {std::string("\xcb"), std::string("\xcb\xc5"), std::string("\xcb\xff\x00\x01\x00", 5)})
        EXPECT_FALSE(parseHeader(cut)) << cut.size() << " bytes";
    // A first length byte of 255 announces four more bytes and must not be taken for a partial
    // length, which covers 224 to 254.
    auto h = parseHeader("\xcb\xff\xff\xff\xff\xff");
    ASSERT_TRUE(h);
    EXPECT_EQ(h->headerLength, 6u);
    EXPECT_EQ(h->bodyLength, 0xffffffffu);
    EXPECT_FALSE(h->partial);
}

// Drains a stream into one string. A failed read and the end of the data both stop the loop, so
// callers have to judge the result by its content. They also open and close the descriptor
// themselves.
static std::string streamAll(LiteralStream::Params p)
{
    LiteralStream s(std::move(p));
    std::string out;
    char buf[4096];
    size_t got = 0;
    while (s.read(buf, sizeof buf, &got) && got)
        out.append(buf, got);
    return out;
}

TEST(Packets, LiteralStreamFraming)
{
    auto path = std::filesystem::temp_directory_path() / ("lit-" + std::to_string(::getpid()));
    std::string data;
    // This makes about 319,000 bytes, enough for the stream to send its packet in partial lengths.
    for (int i = 0; i < 30000; ++i)
        data += "line " + std::to_string(i) + "\n";
    ASSERT_TRUE(writeFileAtomic(path.string(), data));

    // Text mode: a 't' packet, CR LF line ends, partial lengths joined back to the text.
    int fd = ::open(path.c_str(), O_RDONLY);
    std::string out = streamAll({fd, 't', "f.txt", 1234, false, 6, "", std::nullopt});
    ::close(fd);
    auto h = parseHeader(out);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->tag, TagLiteral);
    EXPECT_TRUE(h->partial);
    std::string body;
    std::string_view rest(out);
    // Undo the framing by hand: each part's length byte, then its data.
    rest.remove_prefix(1);
    // At the top of each round, rest begins with a length byte. Values 224 to 254 announce a
    // partial part of 1 << (l & 31) bytes, so 0xf0 means 65536; other values give the final part,
    // after which nothing may be left.
    while (!rest.empty()) {
        uint8_t l = static_cast<uint8_t>(rest[0]);
        if (l >= 224 && l < 255) {
            std::size_t n = std::size_t(1) << (l & 0x1f);
            body.append(rest.substr(1, n));
            rest.remove_prefix(1 + n);
        } else {
            // parseHeader wants a tag byte first, so one is put in front and its byte taken off
            // headerLength again. Six bytes are enough for the longest length, which takes five.
            auto fh = parseHeader(std::string("\xcb") + std::string(rest.substr(0, 6)));
            body.append(rest.substr(fh->headerLength - 1, fh->bodyLength));
            rest.remove_prefix(fh->headerLength - 1 + fh->bodyLength);
        }
    }
    ASSERT_GE(body.size(), 10u);
    EXPECT_EQ(body[0], 't');
    EXPECT_EQ(body.substr(2, 5), "f.txt");
    // The text starts after the mode byte, the name length byte, the five-byte name and the
    // four-byte date, at offset 11.
    std::string text = body.substr(1 + 1 + 5 + 4);
    std::string expect;
    TextCanonicalizer canon;
    canon.feed(data, expect);
    EXPECT_EQ(text, expect);
    // The expected text comes from the same canonicalizer class, so this looks at the line ends
    // directly: the first LF must be the one in the first CR LF.
    EXPECT_EQ(text.find("\n"), text.find("\r\n") + 1);

    // Compressed: one ZIP packet around it.
    fd = ::open(path.c_str(), O_RDONLY);
    std::string z = streamAll({fd, 'b', "f", 0, true, 6, "", std::nullopt});
    ::close(fd);
    auto zh = parseHeader(z);
    ASSERT_TRUE(zh);
    EXPECT_EQ(zh->tag, TagCompressed);
    // The repetitive lines shrink well below half, so data merely wrapped and not compressed would
    // fail here.
    EXPECT_LT(z.size(), data.size() / 2);
    std::filesystem::remove(path);
}

TEST(Packets, CanonicalTextKeepsCrLf)
{
    // The object must remember between feeds that the last byte was CR. Without that, the LF
    // opening the second call would get another CR and give "b\r\r\n".
    TextCanonicalizer c;
    std::string out;
    c.feed("a\nb\r", out);
    c.feed("\nc\r\n\n", out); // a CR LF split across two reads stays one line end
    EXPECT_EQ(out, "a\r\nb\r\nc\r\n\r\n");
}

TEST(Listing, KeyLineColumns)
{
    Key k;
    k.bits = 512;
    k.shortId = "0BADF00D";
    k.created = 820454400; // 1996/01/01
    std::string l = keyLine("pub@", k, "Disabled Key <dk@example.org>");
    // The bit count is right-aligned in columns 5 to 8, the slash is at 9, the short ID at 10, the
    // date at 19 and the user ID at 30. The checks below name some of these columns, so a shift is
    // easy to place.
    EXPECT_EQ(l, "pub@  512/0BADF00D 1996/01/01 Disabled Key <dk@example.org>");
    EXPECT_EQ(l.substr(5, 4), " 512");
    EXPECT_EQ(l[9], '/');
    EXPECT_EQ(l.substr(30), "Disabled Key <dk@example.org>");
    std::string f = fingerprintLine("1A2B3C4D5E6F7A8B9C0D1E2F3A4B5C6D7E8F9A0B");
    // The 40 digits come out as ten groups of four, after a label 29 characters wide.
    EXPECT_EQ(f.substr(29), "1A2B 3C4D 5E6F 7A8B 9C0D 1E2F 3A4B 5C6D 7E8F 9A0B");
    EXPECT_EQ(f.substr(0, 29), "          Key fingerprint =  ");
}

namespace {

// mkdtemp replaces the X's in the string's own buffer, so dir holds the real name on return. The
// caller removes the directory.
std::string tempDir()
{
    std::string dir = std::filesystem::temp_directory_path() / "pgpunit.XXXXXX";
    EXPECT_NE(::mkdtemp(dir.data()), nullptr);
    return dir;
}

std::vector<std::string> entries(const std::string &dir)
{
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename());
    // A directory iterator promises no order, so the names are sorted before tests compare them.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// Output has no name in its directory until it is committed, and replaces an
// existing file then.
TEST(OutputFiles, NamelessUntilCommitted)
{
    const std::string dir = tempDir();
    ASSERT_TRUE(writeFileAtomic(dir + "/out", "old"));
    {
        OutputFile f(dir + "/out");
        ASSERT_TRUE(f.ok());
        ASSERT_TRUE(f.write("new text", 8));
        // While the new text is being written, the directory shows just the old file and no
        // temporary name.
        EXPECT_EQ(entries(dir), std::vector<std::string>{"out"});
        EXPECT_EQ(f.contents(), "new text");
        ASSERT_TRUE(f.commit(false));
    }
    EXPECT_EQ(readFile(dir + "/out"), "new text");
    {
        // This object goes out of scope without a commit, so neither its name nor a leftover may
        // appear in the directory.
        OutputFile f(dir + "/gone");
        ASSERT_TRUE(f.write("dropped", 7));
    }
    EXPECT_EQ(entries(dir), std::vector<std::string>{"out"});
    std::filesystem::remove_all(dir);
}

// Where the file system has no unnamed files, a named temp is watched: a fatal
// signal overwrites it, removes it, and still ends the process.
TEST(OutputFiles, FatalSignalWipesNamedTemp)
{
    // Each signal needs a child of its own, because the signal must really end the process that
    // raises it.
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
        const std::string dir = tempDir();
        const std::string temp = dir + "/.pgp-0000.tmp";
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::signal(sig, SIG_DFL);
            int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
            // A second name shows what became of the bytes.
            if (fd < 0 || ::write(fd, "plaintext", 9) != 9 || ::link(temp.c_str(), (dir + "/seen").c_str()) != 0 ||
                !tempfiles::watch(fd, temp))
                ::_exit(2);
            ::raise(sig);
            ::_exit(3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // Exit code 2 means the child's setup failed and 3 that it survived the signal; neither
        // counts as ended by the signal, so both fail here.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "signal " << sig << " status " << status;
        EXPECT_EQ(entries(dir), std::vector<std::string>{"seen"}) << "signal " << sig;
        // The second link still reaches the same file after the temp name is gone. Nine zero bytes
        // prove that the text was overwritten in place and not just unlinked.
        EXPECT_EQ(readFile(dir + "/seen"), std::string(9, '\0')) << "signal " << sig;
        std::filesystem::remove_all(dir);
    }
}
