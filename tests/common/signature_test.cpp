/*
 * Tests the signing helpers. A key pair from generateKeyPair signs data with its private PEM.
 * verify accepts that signature only with the matching public PEM and with the data and signature
 * bytes unchanged. Wrong or malformed keys and shortened signatures make verify return false,
 * while sign with an unusable key throws SignatureError.
 */
#include "common/signature.h"

#include <gtest/gtest.h>

namespace {

TEST(Signature, SignedDataVerifiesWithItsPublicKeyOnly)
{
    const signature::KeyPair pair = signature::generateKeyPair();
    const signature::KeyPair other = signature::generateKeyPair();
    const std::string package = "#!/bin/sh\necho update\n";
    const std::string sig = signature::sign(pair.privatePem, package);

    // Signatures have a fixed size of 64 bytes, so the 63-byte prefix tested below is a malformed
    // signature and not a short valid one.
    EXPECT_EQ(sig.size(), 64u);
    EXPECT_EQ(signature::publicKeyOf(pair.privatePem), pair.publicPem);
    EXPECT_TRUE(signature::verify(pair.publicPem, package, sig));
    EXPECT_FALSE(signature::verify(other.publicPem, package, sig));

    std::string tampered = package;
    tampered.back() = ' ';
    EXPECT_FALSE(signature::verify(pair.publicPem, tampered, sig));
    std::string badSig = sig;
    badSig[10] ^= 1;
    EXPECT_FALSE(signature::verify(pair.publicPem, package, badSig));
}

TEST(Signature, MalformedKeysAndSignaturesAreRefused)
{
    const signature::KeyPair pair = signature::generateKeyPair();
    const std::string sig = signature::sign(pair.privatePem, "data");
    EXPECT_FALSE(signature::verify("", "data", sig));
    EXPECT_FALSE(signature::verify("not a key", "data", sig));
    // A private PEM passed where the public PEM belongs is refused as well.
    EXPECT_FALSE(signature::verify(pair.privatePem, "data", sig));
    EXPECT_FALSE(signature::verify(pair.publicPem, "data", ""));
    EXPECT_FALSE(signature::verify(pair.publicPem, "data", sig.substr(0, 63)));
    EXPECT_THROW(signature::sign("not a key", "data"), signature::SignatureError);
}

} // namespace
