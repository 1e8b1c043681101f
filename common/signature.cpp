/*
 * Makes, reads and uses Ed25519 keys through OpenSSL, each OpenSSL object held by a unique_ptr
 * with its free function, so every return or throw releases it. PEM text comes in through a memory
 * BIO over the caller's bytes and goes out through a growing one. privateKey throws on a bad key,
 * while publicKey gives an empty pointer, so verify just answers false.
 */
#include "common/signature.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace signature {

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Bio = std::unique_ptr<BIO, decltype(&BIO_free)>;
using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

Bio readBio(std::string_view pem)
{
    // The BIO reads pem's bytes in place, so pem must outlive it.
    return Bio(BIO_new_mem_buf(pem.data(), int(pem.size())), BIO_free);
}

std::string bioText(BIO *bio)
{
    char *data = nullptr;
    // The memory BIO's data is not NUL-terminated, so its length is used; the bytes are copied
    // before the BIO is freed.
    const long length = BIO_get_mem_data(bio, &data);
    return std::string(data, size_t(length));
}

Key privateKey(std::string_view pem)
{
    Bio bio = readBio(pem);
    Key key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr, EVP_PKEY_free);
    // A readable key of another type is refused like an unreadable one.
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519)
        throw SignatureError("Not an Ed25519 private key");
    return key;
}

Key publicKey(std::string_view pem)
{
    Bio bio = readBio(pem);
    Key key(bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr, EVP_PKEY_free);
    if (key && EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519)
        key.reset();
    return key;
}

std::string publicPem(EVP_PKEY *key)
{
    Bio bio(BIO_new(BIO_s_mem()), BIO_free);
    if (!bio || PEM_write_bio_PUBKEY(bio.get(), key) != 1)
        throw SignatureError("Cannot write the public key");
    return bioText(bio.get());
}

} // namespace

KeyPair generateKeyPair()
{
    Key key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), EVP_PKEY_free);
    Bio bio(BIO_new(BIO_s_mem()), BIO_free);
    // The private key is written without a cipher or passphrase.
    if (!key || !bio || PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        throw SignatureError("Cannot make an Ed25519 key pair");
    return KeyPair {bioText(bio.get()), publicPem(key.get())};
}

std::string publicKeyOf(std::string_view privatePem)
{
    return publicPem(privateKey(privatePem).get());
}

std::string sign(std::string_view privatePem, std::string_view data)
{
    Key key = privateKey(privatePem);
    DigestContext context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    std::string signature(64, '\0');
    size_t length = signature.size();
    // Ed25519 signs in one pass over the whole data, with no digest named; length starts at the
    // buffer's 64 bytes and receives the length written.
    const bool signedOk = context && EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1
        && EVP_DigestSign(context.get(), reinterpret_cast<unsigned char *>(signature.data()), &length,
               reinterpret_cast<const unsigned char *>(data.data()), data.size())
            == 1;
    if (!signedOk)
        throw SignatureError("Cannot sign with the Ed25519 key");
    signature.resize(length);
    return signature;
}

bool verify(std::string_view publicPem, std::string_view data, std::string_view signature)
{
    Key key = publicKey(publicPem);
    DigestContext context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // Only a return of 1 counts, so an error gives false, just like a bad signature.
    return key && context && EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1
        && EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char *>(signature.data()), signature.size(),
               reinterpret_cast<const unsigned char *>(data.data()), data.size())
        == 1;
}

} // namespace signature
