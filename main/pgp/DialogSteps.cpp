// Stand-in until the pass phrase and recipient dialogs land.
#include "DialogSteps.h"

#include "vellkit.h"

#include <array>
#include <cstring>

namespace {

struct Buffers {
    std::array<char, 255> passPhrase{};
    std::array<char, 255> recipientText{};
    std::array<char, 255> userIdText{};
    int16_t runState = 0;
};

// Created zeroed at first use and shared by the functions below, so the text views are empty until
// something is stored.
Buffers &buffers()
{
    static Buffers b;
    return b;
}

// Keeps at most 254 characters, so that the terminating NUL has room in the 255 bytes; anything
// beyond is cut.
void put(std::array<char, 255> &buffer, std::string_view text)
{
    const std::size_t n = std::min(text.size(), buffer.size() - 1);
    std::memcpy(buffer.data(), text.data(), n);
    buffer[n] = '\0';
}

} // namespace

int16_t &runState() { return buffers().runState; }

bool passPhraseStep(QWidget *, PassPhraseMode)
{
    runState() = 2;
    return false;
}

bool recipientStep(QWidget *, int)
{
    runState() = 0;
    return false;
}

// The view ends at the first NUL and points into the shared buffer, so overwritePassPhrase changes
// what it shows.
std::string_view passPhrase() { return buffers().passPhrase.data(); }

void overwritePassPhrase()
{
    for (char &c : buffers().passPhrase) {
        if (c == '\0')
            break;
        c = 1;
    }
}

std::string_view recipientText() { return buffers().recipientText.data(); }
void setRecipientText(std::string_view text) { put(buffers().recipientText, text); }
std::string_view userIdText() { return buffers().userIdText.data(); }
void expandRecipientText() {}
