#include "KeyListing.h"

#include <cctype>
#include <unordered_map>
#include <unordered_set>

namespace {

constexpr std::string_view kSeparator = "#VelloraSeparator";

std::string_view trimRight(std::string_view s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

std::string_view trimLeft(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    return s;
}

std::string_view firstWord(std::string_view s)
{
    s = trimLeft(s);
    size_t end = s.find_first_of(" \t");
    return s.substr(0, end);
}

std::string_view lastWord(std::string_view s)
{
    s = trimRight(s);
    size_t start = s.find_last_of(" \t");
    return start == std::string_view::npos ? s : s.substr(start + 1);
}

bool isHeader(std::string_view line)
{
    const std::string_view first = firstWord(line), last = lastWord(line);
    return (first == "Type" || first == "KeyID") && (last == "ID" || last == "Utilisateur");
}

bool isCountLine(std::string_view line)
{
    line = trimRight(line);
    return line.ends_with(" matching keys found.") || line.ends_with(" matching key found.");
}

bool isHexId(std::string_view s)
{
    if (s.size() != 8)
        return false;
    for (char c : s)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

void splitUserId(KeyRecord &key)
{
    const std::string &uid = key.userId;
    const size_t lt = uid.find('<');
    if (lt == std::string::npos) {
        key.userName = uid;
        key.email.clear();
        return;
    }
    // Only the blank before "<" is dropped.
    key.userName = uid.substr(0, lt > 0 && uid[lt - 1] == ' ' ? lt - 1 : lt);
    const size_t gt = uid.find('>', lt + 1);
    key.email = uid.substr(lt + 1, gt == std::string::npos ? std::string::npos : gt - lt - 1);
    if (key.userName.empty())
        key.userName = uid;
}

// "pub  1024/AEF7B782 2027/01/04 User ID": the columns count from the "/", which a
// five-digit size moves one place on.
bool parseKeyLine(std::string_view line, KeyRecord &key)
{
    const bool disabled = line.starts_with("pub@");
    if (!disabled && !(line.starts_with("pub ") || line == "pub"))
        return false;
    const size_t slash = line.find('/', 4);
    if (slash == std::string_view::npos || slash < 6 || line.size() < slash + 9)
        return false;
    key = KeyRecord{};
    key.disabled = disabled;
    key.bits = std::string(line.substr(5, slash - 5));
    key.keyId = std::string(line.substr(slash + 1, 8));
    if (!isHexId(key.keyId))
        return false;
    if (line.size() > slash + 10)
        key.date = std::string(trimRight(line.substr(slash + 10, 10)));
    const std::string_view uid = line.size() > slash + 21 ? trimRight(line.substr(slash + 21)) : std::string_view();
    if (uid == "*** KEY REVOKED ***")
        key.revoked = true;
    else
        key.userId = std::string(uid);
    return true;
}

// Name and address from the first user ID; a key without one is named by its ID.
void nameKeys(std::vector<KeyRecord> &keys)
{
    for (KeyRecord &k : keys) {
        splitUserId(k);
        if (k.userId.empty())
            k.userName = "0x" + k.keyId;
        if (k.revoked)
            k.validity = "revoked";
    }
}

} // namespace

KeyListing parseKeyListing(std::string_view text)
{
    KeyListing out;
    bool firstCounted = false, secondCounted = false;
    int part = 1;
    int headersSeen = 0; // in the second part
    std::unordered_map<std::string, size_t> byKeyId, byEmail;
    std::vector<std::unordered_set<size_t>> signerSets;
    KeyRecord *lastKey = nullptr;    // of the first part, for its following lines
    size_t trustKey = kNotOnRing;    // of the trust table, for its certification lines

    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? text.size() : nl + 1;
        line = trimRight(line);
        if (line.empty())
            continue;
        if (part == 1 && line == kSeparator) {
            part = 2;
            lastKey = nullptr;
            nameKeys(out.keys);
            byKeyId.reserve(out.keys.size());
            byEmail.reserve(out.keys.size());
            for (size_t i = 0; i < out.keys.size(); ++i) {
                byKeyId.emplace(out.keys[i].keyId, i); // the first match in listing order
                if (!out.keys[i].email.empty())
                    byEmail.emplace(out.keys[i].email, i);
            }
            continue;
        }
        bool known = false;
        if (part == 1) {
            KeyRecord key;
            if (parseKeyLine(line, key)) {
                out.keys.push_back(std::move(key));
                signerSets.emplace_back();
                lastKey = &out.keys.back();
                known = true;
            } else if (line.starts_with(" ") && trimLeft(line).starts_with("Key fingerprint =")) {
                // The fingerprint comes only from a fingerprint line.
                if (lastKey && lastKey->fingerprint.empty() && line.size() > 29)
                    lastKey->fingerprint = std::string(trimLeft(line.substr(29)));
                known = true;
            } else if (line.starts_with(" ") && lastKey) {
                // A further user ID; a revoked key takes its first one from here.
                if (lastKey->userId.empty())
                    lastKey->userId = std::string(trimLeft(line));
                known = true;
            } else if (isCountLine(line)) {
                firstCounted = true;
                known = true;
            } else if (line.starts_with("Key ring:") || isHeader(line)) {
                known = true;
            }
        } else {
            if (isHeader(line)) {
                ++headersSeen;
                known = true;
            } else if (isCountLine(line)) {
                secondCounted = true;
                known = true;
            } else if (headersSeen < 2) {
                // The key and signature table of -kc: read for its count line only.
                known = line.starts_with("Key ring:") || line.starts_with("pub") || line.starts_with("sig")
                        || line.starts_with(" ");
            } else if (line.size() > 2 && line[1] == ' ' && line[0] != 'c' && isHexId(line.substr(2, 8))) {
                // "* 5A2D3E4F ultimate  complete  User ID": a key's trust line.
                auto it = byKeyId.find(std::string(line.substr(2, 8)));
                trustKey = it == byKeyId.end() ? kNotOnRing : it->second;
                if (trustKey != kNotOnRing) {
                    std::string_view rest = trimLeft(line.substr(10));
                    KeyRecord &k = out.keys[trustKey];
                    k.trust = std::string(firstWord(rest));
                    rest = trimLeft(rest.substr(k.trust.size()));
                    k.validity = k.revoked ? "revoked" : std::string(firstWord(rest));
                }
                known = true;
            } else if (line[0] == 'c') {
                // A certification: the signer's address ends the line.
                const size_t lt = line.rfind('<');
                if (trustKey != kNotOnRing && lt != std::string_view::npos) {
                    const size_t gt = line.find('>', lt + 1);
                    const std::string email(line.substr(lt + 1, gt == std::string_view::npos ? std::string_view::npos : gt - lt - 1));
                    auto it = byEmail.find(email);
                    const size_t signer = it == byEmail.end() ? kNotOnRing : it->second;
                    if (signerSets[trustKey].insert(signer).second)
                        out.keys[trustKey].signers.push_back(signer);
                }
                known = true;
            } else if (line.starts_with(" ")) {
                known = true; // a further user ID of the key above
            }
        }
        if (!known)
            out.unreadLines.emplace_back(line);
    }
    if (part == 1)
        nameKeys(out.keys);
    out.complete = part == 2 && firstCounted && secondCounted;
    return out;
}

std::vector<std::string> recipientNames(const KeyListing &listing)
{
    std::vector<std::string> out;
    std::unordered_set<std::string> seen;
    for (const KeyRecord &k : listing.keys)
        if (!k.disabled && !k.revoked && !k.userId.empty() && seen.insert(k.userId).second)
            out.push_back(k.userId);
    return out;
}

std::string selectionName(const KeyRecord &key)
{
    if (key.userName.find('"') != std::string::npos || key.userName.empty())
        return "0x" + key.keyId;
    return key.userName;
}

std::string signerEntry(const KeyListing &listing, size_t signer)
{
    if (signer >= listing.keys.size())
        return "  -  <>";
    const KeyRecord &k = listing.keys[signer];
    return k.userName + "  -  <" + k.email + ">";
}
