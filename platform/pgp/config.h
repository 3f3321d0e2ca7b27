// PGP's configuration file in the PGP directory: pgp.ini, else config.txt.
// Lines "Name = value" (value may be quoted), '#' starts a comment, names
// without regard to case; +name=value on the command line overrides.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace pgp {

class Config {
public:
    // pgpDir: native PGP directory; dosPgpDir: how PGPPATH was written (for messages).
    void load(const std::string &pgpDir);
    void parse(std::string_view text);
    void override(const std::map<std::string, std::string> &settings);

    std::string get(std::string_view name, std::string_view fallback = {}) const;
    bool flag(std::string_view name, bool fallback) const;
    long number(std::string_view name, long fallback) const;
    const std::string &path() const { return path_; }

private:
    std::map<std::string, std::string> values_;
    std::string path_;
};

} // namespace pgp
