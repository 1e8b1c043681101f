#include "common/signature.h"

#include <gtest/gtest.h>

namespace {

TEST(Signature, SignedDataVerifiesWithItsPublicKeyOnly)
{
    const signature::KeyPair pair = signature::GenerateKeyPair();
    const signature::KeyPair other = signature::GenerateKeyPair();
    const std::string package = "#!/bin/sh\necho update\n";
    const std::string sig = signature::Sign(pair.privatePem, package);

    EXPECT_EQ(sig.size(), 64u);
    EXPECT_EQ(signature::PublicKeyOf(pair.privatePem), pair.publicPem);
    EXPECT_TRUE(signature::Verify(pair.publicPem, package, sig));
    EXPECT_FALSE(signature::Verify(other.publicPem, package, sig));

    std::string tampered = package;
    tampered.back() = ' ';
    EXPECT_FALSE(signature::Verify(pair.publicPem, tampered, sig));
    std::string badSig = sig;
    badSig[10] ^= 1;
    EXPECT_FALSE(signature::Verify(pair.publicPem, package, badSig));
}

TEST(Signature, MalformedKeysAndSignaturesAreRefused)
{
    const signature::KeyPair pair = signature::GenerateKeyPair();
    const std::string sig = signature::Sign(pair.privatePem, "data");
    EXPECT_FALSE(signature::Verify("", "data", sig));
    EXPECT_FALSE(signature::Verify("not a key", "data", sig));
    EXPECT_FALSE(signature::Verify(pair.privatePem, "data", sig));
    EXPECT_FALSE(signature::Verify(pair.publicPem, "data", ""));
    EXPECT_FALSE(signature::Verify(pair.publicPem, "data", sig.substr(0, 63)));
    EXPECT_THROW(signature::Sign("not a key", "data"), signature::SignatureError);
}

} // namespace
