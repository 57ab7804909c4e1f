// Putting a verified package in place: an AppImage replaces the program file by a rename on the
// same file system; a .deb or .rpm goes to the system's package tool behind the privilege prompt.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::update {

enum class PackageKind { None, AppImage, Deb, Rpm };

std::string kindName(PackageKind kind);  // "appimage", "deb", "rpm", "" for none
PackageKind kindFromName(std::string_view name);

// What the bytes are, from their first bytes; the address's extension when they say nothing.
PackageKind sniffPackage(std::string_view head, std::string_view url);

// How this program was installed: `override` (test profile) first, then $APPIMAGE, then whether
// dpkg or rpm owns `executable`.
PackageKind installedKind(std::string_view override, const char* appImageEnv, const std::string& executable);

// The program file an AppImage update replaces: `override` (test profile), else $APPIMAGE, else
// the running executable.
std::string appImageTarget(std::string_view override, const char* appImageEnv);

// Why an AppImage's first bytes (at least the 64 of the ELF header) are no program this machine
// runs (another processor, not 64-bit little-endian, not an executable), or nullopt.
std::optional<std::string> appImageProblem(std::string_view head);

// The package architecture names of this machine: Debian's ("amd64") and RPM's ("x86_64").
const char* debArchitecture();
const char* rpmArchitecture();

// Why a .deb or .rpm of architecture `arch` does not install here, or nullopt ("all"/"noarch" do).
std::optional<std::string> architectureProblem(PackageKind kind, std::string_view arch);

// The architecture a package file declares, read with dpkg-deb or rpm; nullopt with `error`.
std::optional<std::string> packageArchitecture(PackageKind kind, const std::string& file, std::string* error);

inline constexpr const char* kAuthFailedText = "Authentication failed or was cancelled";

// The command line that installs `file` as root; the first word is the privilege prompt.
std::vector<std::string> privilegedInstallCommand(PackageKind kind, const std::string& file, bool haveAptGet);

// The prompt's exit status as the install's result: nullopt for success.
std::optional<std::string> privilegedInstallResult(int exitStatus, const std::string& tool);

// Runs the command and waits; the exit status, or -1 with `error` when it could not start.
int runAndWait(const std::vector<std::string>& argv, std::string* error);

// Runs the command and gives what it printed on its standard output (up to 64 KiB), or nullopt with
// `error` when it could not start or did not exit with 0.
std::optional<std::string> runAndCapture(const std::vector<std::string>& argv, std::string* error);

// Finds a program on PATH.
bool onPath(const std::string& program);

// Replaces `target` by `staged` (same folder or file system) with the executable bits set.
std::optional<std::string> replaceFile(const std::string& staged, const std::string& target);

}  // namespace velmora::update
