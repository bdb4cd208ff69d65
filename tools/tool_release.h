#pragma once
// Signing program releases: the deployer's key pair, detached signatures, and a release folder
// as vdp-server hands it out.

#include <string>

namespace vdp {

// Makes a key pair: the private key into `keyFile` (readable by its owner only), the public key
// into `publicFile` when given; answers the public key. An existing `keyFile` is reused when
// `keep` is set and refused otherwise. Throws std::runtime_error with the reason.
std::string MakeSigningKey(const std::string& keyFile, const std::string& publicFile, bool keep);

// Writes FILE.sig: the base64 signature of FILE's bytes with the private key in `keyFile`.
void SignFile(const std::string& keyFile, const std::string& file);

// Puts `program` into DIR/releases/linux/ under a name carrying `version` ("1.2.3.4" gives
// "VeladrinPlayer_1_2_3_4"), signs it, writes its signed release manifest beside it (NAME.manifest,
// NAME.manifest.sig; net/manifest.h) and DIR/releases/version.xml pointing at it.
void WriteRelease(const std::string& dir, const std::string& program, const std::string& version,
                  const std::string& keyFile);

} // namespace vdp
