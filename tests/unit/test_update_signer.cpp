// A signing key of the update tests' own and the certificates it signs.
#include "tests/unit/test_update_signer.h"

#include <cstdlib>

std::string sha256_hex(const std::string& data) {
    unsigned char d[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(d, reinterpret_cast<const unsigned char*>(data.data()), data.size());
    // Two digits for each of the digest's 32 bytes and the terminating NUL that sodium_bin2hex
    // writes make 65 characters.
    char hex[2 * sizeof d + 1];
    sodium_bin2hex(hex, sizeof hex, d, sizeof d);
    return hex;
}

UpdateSigner::UpdateSigner() {
    // A further signer in the same process is fine: sodium_init then returns 1, and only a
    // negative result means failure.
    if (sodium_init() < 0) std::abort();
    crypto_sign_keypair(pk_, sk_);
    char hex[2 * crypto_sign_PUBLICKEYBYTES + 1];
    sodium_bin2hex(hex, sizeof hex, pk_, sizeof pk_);
    key_hex_ = hex;
}

std::string UpdateSigner::certificate(const std::string& site, const std::string& contents,
                                      const char* expires) const {
    // The signature covers exactly these bytes, last newline included, so a changed space or line
    // order gives another signature; the signature line itself stays outside.
    const std::string body = "kind update\nexpires " + std::string(expires) + "\nsite " + site + "\ncontents " +
                             sha256_hex(contents) + "\n";
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(body.data()), body.size(), sk_);
    char hex[2 * crypto_sign_BYTES + 1];
    sodium_bin2hex(hex, sizeof hex, sig, sizeof sig);
    return body + "signature " + hex + "\n";
}
