// TErroRestauracao: a stored scrambled value (a password, a login) that did
// not restore under the deployment's scrambler key: the key is missing,
// malformed or not the one the value was scrambled with.
#pragma once

#include <stdexcept>

// The message names the file (or database), the section (or table) and the
// key (or column), never a value. An error of this machine, not of the row or
// file that holds the value: the queue pass logs each one once while it runs
// and counts no failed attempt for it.
class TErroRestauracao : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
