#pragma once
// Ed25519 signatures of program downloads (OpenSSL libcrypto, loaded on first use: net/netlibs.h).
// Keys and signatures travel as base64 text: a public key is its 32 raw bytes, a signature its
// 64 raw bytes.

#include <string>

namespace vdp {

// True only when `signature` (base64, surrounding blanks ignored) is a valid signature of
// `data` by the key `publicKey` (base64). Any malformed input answers false, and so does
// everything when libcrypto cannot be loaded.
bool VerifySignature(const std::string& data, const std::string& signature, const std::string& publicKey);

// A new key pair: the private key as PEM (PKCS #8) and the public key as base64.
// Throws std::runtime_error when no key could be made (also when libcrypto cannot be loaded).
void GenerateSigningKey(std::string& privatePem, std::string& publicKey);

// The base64 signature of `data` with the PEM private key; throws std::runtime_error when the
// key cannot be read or is not an Ed25519 key.
std::string SignData(const std::string& data, const std::string& privatePem);

// The base64 public key that belongs to the PEM private key; throws like SignData.
std::string PublicKeyOf(const std::string& privatePem);

} // namespace vdp
