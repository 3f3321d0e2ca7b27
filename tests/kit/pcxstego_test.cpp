// _PcxStego: hiding in and revealing from pictures that ImageMagick and netpbm make,
// made at run time, and in small pictures built here whose carriers are known.
#include "fixture.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>

namespace {

// A version 5, 8-bit, one-plane picture whose image data is `data`, with a 256-colour
// palette after it (or none).
std::string picture(const std::string &data, bool palette = true)
{
    std::string p(128, '\0');
    p[0] = 0x0A;
    p[1] = 5;
    p[2] = 1;
    p[3] = 8;
    p[65] = 1;
    p += data;
    if (palette) {
        p += '\x0C';
        for (int i = 0; i < 768; ++i)
            p += static_cast<char>(i * 7);
    }
    return p;
}

// Literal pixel bytes carrying `bytes` at depth 1, a run pair between every eight.
std::string carrying(const std::string &bytes)
{
    std::string data;
    for (unsigned char b : bytes) {
        for (int bit = 7; bit >= 0; --bit)
            data += static_cast<char>(0x20 | ((b >> bit) & 1));
        data += "\xC3\x05"; // a run: neither byte carries
    }
    return data;
}

class PcxStego : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        script({});
    }

    std::vector<std::string> files(const std::string &relative) const
    {
        std::vector<std::string> names;
        for (const auto &e : fs::directory_iterator(at(relative)))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Output of a shell command run in c/.
    std::string shell(const std::string &command) const
    {
        const std::string full = "cd '" + at("c").string() + "' && " + command;
        std::string out;
        if (FILE *p = ::popen(full.c_str(), "r")) {
            char buffer[4096];
            for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;)
                out.append(buffer, n);
            ::pclose(p);
        }
        return out;
    }
};

int16_t hide(const char *pic, const char *message, const char *output, int16_t depth = 1)
{
    return _PcxStego('H', pic, message, output, depth);
}
int16_t reveal(const char *pic, const char *output, int16_t depth = 1)
{
    return _PcxStego('R', pic, nullptr, output, depth);
}

std::string stop(const std::string &text)
{
    return "box Steganography|" + text + "|stop|OK -> OK";
}

TEST_F(PcxStego, PeerPicturesKeepTheirLookAndGiveTheFileBack)
{
    if (std::system("command -v convert >/dev/null && command -v identify >/dev/null && "
                    "command -v ppmtopcx >/dev/null") != 0)
        GTEST_SKIP() << "ImageMagick and netpbm are not installed";
    struct Peer {
        const char *name;
        const char *command;
        bool palette;
    };
    const Peer peers[] = {
        {"ImageMagick 8-bit", "convert -seed 7 -size 200x150 plasma:fractal -colors 256 -type Palette PCX:pic.pcx", true},
        {"netpbm 8-bit", "convert -seed 8 -size 180x120 plasma:fractal ppm:- | ppmtopcx -8bit >pic.pcx 2>/dev/null", true},
        {"netpbm 24-bit", "convert -seed 9 -size 120x100 plasma:fractal ppm:- | ppmtopcx -24bit >pic.pcx 2>/dev/null", false},
    };
    for (const Peer &peer : peers) {
        SCOPED_TRACE(peer.name);
        for (const char *f : {"c/pic.pcx", "c/new.pcx", "c/out.bin"})
            fs::remove(at(f));
        shell(peer.command);
        const std::string original = read("c/pic.pcx");
        ASSERT_GT(original.size(), 8000u);
        const std::string secret = randomBytes(original.size() / 40, 11);
        write("c/secret.bin", secret);
        const auto before = files("c");

        ASSERT_EQ(hide("c:\\pic.pcx", "c:\\secret.bin", "c:\\new.pcx"), 0);
        ASSERT_EQ(reveal("c:\\new.pcx", "c:\\out.bin"), 0);
        EXPECT_TRUE(read("c/out.bin") == secret);
        // Made the owner's own while it was written, it ends with the usual mode.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        EXPECT_EQ(fs::status(at("c/out.bin")).permissions(), fs::perms(0666 & ~mask));

        const std::string hidden = read("c/new.pcx");
        ASSERT_EQ(hidden.size(), original.size());
        EXPECT_EQ(hidden.substr(0, 128), original.substr(0, 128));
        if (peer.palette)
            EXPECT_TRUE(hidden.substr(hidden.size() - 769) == original.substr(original.size() - 769));
        else
            EXPECT_EQ(hidden.back(), original.back());
        // Only the lowest bit of literal pixel bytes changed: runs and their colours never.
        std::size_t changed = 0;
        for (std::size_t i = 0; i < hidden.size(); ++i) {
            const auto a = static_cast<unsigned char>(original[i]), b = static_cast<unsigned char>(hidden[i]);
            if (a != b) {
                ++changed;
                EXPECT_TRUE(a < 0xC0 && (a ^ b) == 1) << "offset " << i;
            }
        }
        EXPECT_GT(changed, secret.size());
        const std::string format = "identify -format '%w %h %z %r\\n' ";
        EXPECT_EQ(shell(format + "new.pcx"), shell(format + "pic.pcx"));
        EXPECT_EQ(read("c/pic.pcx"), original);
        EXPECT_EQ(read("c/secret.bin"), secret);
        auto after = before;
        after.insert(after.end(), {"new.pcx", "out.bin"});
        std::sort(after.begin(), after.end());
        EXPECT_EQ(files("c"), after) << "a temporary file was left";
    }
    EXPECT_EQ(boxes(), std::vector<std::string>{});
}

TEST_F(PcxStego, CapacityIsEightCarriersABytePlusTheFrame)
{
    const std::string secret = randomBytes(20, 3);
    // 8 x (20 + 9) carriers fit exactly; one fewer does not.
    const std::string fits = picture(carrying(std::string(29, '\x55')));
    write("c/exact.pcx", fits);
    std::string data = carrying(std::string(29, '\x55'));
    data.erase(data.rfind('\x20' | 1), 1); // one carrier less
    write("c/short.pcx", picture(data));
    write("c/secret.bin", secret);
    write("c/empty", "");
    write("c/runs.pcx", picture(std::string(400, '\xC1')));

    EXPECT_EQ(hide("c:\\exact.pcx", "c:\\secret.bin", "c:\\full.pcx"), 0);
    // The carrier that would take the pad byte's last bit keeps its value.
    const std::string full = read("c/full.pcx");
    EXPECT_EQ(full[fits.size() - 772], fits[fits.size() - 772]);
    EXPECT_EQ(reveal("c:\\full.pcx", "c:\\back.bin"), 0);
    EXPECT_TRUE(read("c/back.bin") == secret);

    EXPECT_EQ(hide("c:\\short.pcx", "c:\\secret.bin", "c:\\none.pcx"), 2);
    EXPECT_EQ(hide("c:\\runs.pcx", "c:\\empty", "c:\\none.pcx"), 2);
    EXPECT_FALSE(exists("c/none.pcx"));
    const std::string noRoom = stop("Not enough space in the PCX file to store the message !");
    EXPECT_EQ(boxes(), (std::vector<std::string>{noRoom, noRoom}));

    // An empty file takes only the frame, and comes back empty.
    script({});
    EXPECT_EQ(hide("c:\\exact.pcx", "c:\\empty", "c:\\frame.pcx"), 0);
    EXPECT_EQ(reveal("c:\\frame.pcx", "c:\\nothing"), 0);
    EXPECT_TRUE(exists("c/nothing"));
    EXPECT_EQ(read("c/nothing"), "");
}

TEST_F(PcxStego, DepthIsSharedByHideAndReveal)
{
    const std::string secret = randomBytes(300, 5);
    write("c/secret.bin", secret);
    std::string data;
    for (int i = 0; i < 2000; ++i)
        data += static_cast<char>(i % 0xC0);
    write("c/pic.pcx", picture(data));
    ASSERT_EQ(hide("c:\\pic.pcx", "c:\\secret.bin", "c:\\four.pcx", 4), 0);
    EXPECT_EQ(reveal("c:\\four.pcx", "c:\\back.bin", 4), 0);
    EXPECT_TRUE(read("c/back.bin") == secret);
    // A depth outside 1 to 4 keeps the last one.
    fs::remove(at("c/back.bin"));
    EXPECT_EQ(reveal("c:\\four.pcx", "c:\\back.bin", 9), 0);
    EXPECT_TRUE(read("c/back.bin") == secret);
    fs::remove(at("c/back.bin"));
    EXPECT_EQ(reveal("c:\\four.pcx", "c:\\back.bin", 1), 2);
    EXPECT_FALSE(exists("c/back.bin"));
}

TEST_F(PcxStego, RefusalsLeaveEveryFileAsItWas)
{
    if (std::system("command -v convert >/dev/null && command -v ppmtopcx >/dev/null") != 0)
        GTEST_SKIP() << "ImageMagick and netpbm are not installed";
    shell("convert -seed 4 -size 64x64 plasma:fractal -colors 16 ppm:- | ppmtopcx >sixteen.pcx 2>/dev/null");
    ASSERT_EQ(read("c/sixteen.pcx")[3], 1);
    write("c/secret.bin", "secret");
    write("c/pic.pcx", picture(carrying(std::string(100, '\0'))));
    write("c/stub.pcx", picture("").substr(0, 100));
    write("c/ones.pcx", picture(std::string(500, '\x21')));
    // Four zero bytes, then a length of 1000 that the carriers cannot hold.
    write("c/long.pcx", picture(carrying(std::string("\0\0\0\0\xE8\x03\0\0abc", 11))));
    const auto before = files("c");
    const std::map<std::string, std::string> contents = [&] {
        std::map<std::string, std::string> m;
        for (const auto &f : before)
            if (fs::is_regular_file(at("c/" + f)))
                m[f] = read("c/" + f);
        return m;
    }();

    const std::string fewBits = stop("The PCX file has less than 8bits/pixel!");
    const std::string differ = stop("Input and output filename must differ !");
    const std::string noData = stop("There is no valid data hidden in this file !");
    struct Case {
        std::function<int16_t()> call;
        int result;
        std::string box;
    };
    const Case cases[] = {
        {[] { return hide("c:\\sixteen.pcx", "c:\\secret.bin", "c:\\new.pcx"); }, 1, fewBits},
        {[] { return reveal("c:\\sixteen.pcx", "c:\\out.bin"); }, 1, fewBits},
        {[] { return hide("c:\\stub.pcx", "c:\\secret.bin", "c:\\new.pcx"); }, 1, fewBits},
        {[] { return hide("c:\\pic.pcx", "c:\\secret.bin", "C:\\PIC.PCX"); }, 3, differ},
        {[] { return hide("c:\\pic.pcx", "c:\\secret.bin", "c:\\secret.bin"); }, 3, differ},
        {[] { return reveal("c:\\pic.pcx", "c:\\pic.pcx"); }, 3, differ},
        {[] { return hide("c:\\nope.pcx", "c:\\secret.bin", "c:\\new.pcx"); }, 3,
         stop("Cannot open input file c:\\nope.pcx !")},
        {[] { return hide("c:\\pic.pcx", "c:\\nope.bin", "c:\\new.pcx"); }, 3,
         stop("Cannot open input file c:\\nope.bin !")},
        {[] { return reveal("c:\\pic.pcx", "c:\\nodir\\out.bin"); }, 3,
         stop("Cannot open output file c:\\nodir\\out.bin !")},
        {[] { return reveal("c:\\ones.pcx", "c:\\out.bin"); }, 2, noData},
        {[] { return reveal("c:\\long.pcx", "c:\\out.bin"); }, 2, noData},
    };
    for (const Case &c : cases) {
        script({});
        EXPECT_EQ(c.call(), c.result) << c.box;
        EXPECT_EQ(boxes(), std::vector<std::string>{c.box});
        EXPECT_EQ(files("c"), before) << c.box;
    }
    for (const auto &[name, bytes] : contents)
        EXPECT_TRUE(read("c/" + name) == bytes) << name;
    EXPECT_EQ(_PcxStego('X', "c:\\pic.pcx", nullptr, "c:\\out.bin", 1), 0);
    EXPECT_FALSE(exists("c/out.bin"));
}

} // namespace
