/*
 * Turns the argument list into Options in one pass from left to right, sorting words into
 * settings, operands and groups of option letters. Once a k is met, the plain letters after it are
 * gathered instead of acted on, and the gathered string is checked against the known forms at the
 * end. The first error stops the parse, leaving the options filled only up to that point.
 */
#include "options.h"

#include "util.h"

namespace pgp {

ParseResult parseOptions(const std::vector<std::string> &args)
{
    ParseResult r;
    Options &o = r.options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        if (a.size() > 1 && a[0] == '+') {
            auto eq = a.find('=');
            // In "+Name=5" the sign is at index 5, so eq - 1 takes the four letters after the
            // plus.
            std::string name = toLower(a.substr(1, eq == std::string::npos ? std::string::npos : eq - 1));
            o.settings[name] = eq == std::string::npos ? "on" : a.substr(eq + 1);
            continue;
        }
        if (a.size() < 2 || a[0] != '-') {
            o.operands.push_back(a);
            continue;
        }
        // An option group: letters, where z, u and o take a value (the rest of the word
        // or the next argument).
        for (std::size_t j = 1; j < a.size(); ++j) {
            char c = a[j];
            if (c == 'z' || c == 'u' || c == 'o') {
                std::string value;
                if (j + 1 < a.size()) {
                    value = a.substr(j + 1);
                } else if (i + 1 < args.size()) {
                    // Taken whatever it looks like, even with a leading dash; moving i keeps it
                    // from being parsed again.
                    value = args[++i];
                } else {
                    r.error = std::string("Option -") + c + " needs a value.";
                    return r;
                }
                if (c == 'z')
                    o.passPhrase = value;
                else if (c == 'u')
                    o.signer = value;
                else
                    o.outFile = value;
                break;
            }
            // Tested after z, u and o, so these keep their values within a key command. The state
            // outlasts the word: "-kx -a" gathers "xa".
            if (o.keyCommand) {
                o.keyLetters += c;
                continue;
            }
            switch (c) {
            case 'e': o.encrypt = true; break;
            case 's': o.sign = true; break;
            case 'c': o.conventional = true; break;
            case 'a': o.armor = true; break;
            case 't': o.textMode = true; break;
            case 'm': o.more = true; break;
            case 'w': o.wipe = true; break;
            case 'b': o.detach = true; break;
            case 'd': o.keepSig = true; break;
            case 'p': o.preserveName = true; break;
            case 'h': case '?': o.help = true; break;
            case 'k': o.keyCommand = true; break;
            case 'f': break; // filter mode is not offered; accepted and ignored
            default:
                r.error = std::string("Unrecognized option -") + c + ".";
                return r;
            }
        }
    }
    static const char *keyForms[] = {"v", "vv", "vc", "c", "g", "a", "s", "e", "x", "xa", "r", "rs", "d", "vvc"};
    if (o.keyCommand) {
        bool known = false;
        // The whole string must match, order included: "xa" passes, while "ax" and a bare -k do
        // not.
        for (const char *k : keyForms)
            known = known || o.keyLetters == k;
        if (!known) {
            r.error = "Unrecognized key option -k" + o.keyLetters + ".";
            return r;
        }
    }
    return r;
}

} // namespace pgp
