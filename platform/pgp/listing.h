// Key listings (-kv, -kvv, -kvc, -kc) in PGP 2.x's columns, and the web of
// trust behind -kc: validity from certifications, owner trust, the completes
// and marginals needed and the certification depth.
#pragma once

#include "keyring.h"

#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <string>
#include <vector>

namespace pgp {

enum class Validity { Undefined, Marginal, Complete };
const char *validityWord(Validity v);

struct TrustParams {
    int completesNeeded = 1;
    int marginalsNeeded = 2;
    int certDepth = 4;
};

struct Certification {
    std::string signerId;   // 16 hex
    uint32_t created = 0;
    bool valid = false;
    bool self = false;
};

struct UidInfo {
    std::string uid;
    std::vector<Certification> certs;
    Validity validity = Validity::Undefined;
};

struct KeyView {
    Key key;
    Trust owner = Trust::Undefined;
    bool disabled = false;
    std::vector<UidInfo> uids;
};

// Loads the certifications of every key through librnp and computes validity.
std::vector<KeyView> buildTrustView(Keyring &ring, const TrustParams &params, bool secretRing = false);
// The same from a public keyring file's bytes through the quick reader (see
// listing.cpp); nullopt when librnp has to read the whole ring. Validity is
// left to computeValidity; certifications are checked only with checkCerts.
std::optional<std::vector<KeyView>> quickTrustView(std::string_view ring, const std::set<std::string> &secretFprs,
                                                   const TrustFile &trust, bool checkCerts);
void computeValidity(std::vector<KeyView> &views, const TrustParams &params);

// One key line: "pub  2048/5A2D3E4F 2026/12/22 Key Holder <kh@example.org>".
std::string keyLine(const std::string &type, const Key &k, const std::string &uid);
std::string fingerprintLine(const std::string &fpr);

} // namespace pgp
