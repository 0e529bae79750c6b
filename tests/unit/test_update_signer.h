// A signing key of the update tests' own, with the certificates it signs,
// and the SHA-256 digests that contents lists and certificates name.
#pragma once

#include <sodium.h>

#include <string>

// The SHA-256 digest of the data in 64 lowercase hexadecimal digits.
std::string sha256_hex(const std::string& data);

class UpdateSigner {
public:
    UpdateSigner();
    // The public key in hexadecimal, as the updatekey setting holds it.
    const std::string& key_hex() const { return key_hex_; }
    // A certificate of an update source at site for the contents list,
    // signed with the key.
    std::string certificate(const std::string& site, const std::string& contents,
                            const char* expires = "31 Dec 2099") const;

private:
    unsigned char pk_[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk_[crypto_sign_SECRETKEYBYTES];
    std::string key_hex_;
};
