// Detached Ed25519 signatures of update packages: the site signs, the updater verifies.
// Keys travel as PEM text (PKCS#8 private key, SubjectPublicKeyInfo public key).
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace signature {

// A key that cannot be made, parsed or used; the message says which.
class SignatureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct KeyPair {
    std::string privatePem;
    std::string publicPem;
};

KeyPair generateKeyPair();

// The public key belonging to a private key.
std::string publicKeyOf(std::string_view privatePem);

// The 64-byte signature of data.
std::string sign(std::string_view privatePem, std::string_view data);

// True only when the signature is a valid signature of data by the key; a malformed
// key or signature is simply not valid.
bool verify(std::string_view publicPem, std::string_view data, std::string_view signature);

} // namespace signature
