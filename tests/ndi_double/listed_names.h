// How the NDI runtime lists a source that a machine sends, so that tests and the runtime double see names in
// the form that users' machines report them.
#pragma once

#include <cstring>
#include <string>

// Each character that NDI reserves in source names becomes a space.
inline std::string WithReservedCharactersAsSpaces(std::string sentName) {
    for (char& c : sentName) {
        if (c != '\0' && std::strchr("\\/:*?\"<>|", c) != nullptr) {
            c = ' ';
        }
    }
    return sentName;
}

// "MACHINE (name)": the sender's machine name in capitals, the sent name in parentheses after it.
inline std::string ListedSourceName(std::string machine, const std::string& sentName) {
    for (char& c : machine) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return machine + " (" + WithReservedCharactersAsSpaces(sentName) + ")";
}
