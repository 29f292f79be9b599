#pragma once

// Shell-style matching of entry names: '*' any run of bytes, separators included; '?' any one
// byte; "[abc]", "[a-z]", "[!a-z]" or "[^a-z]" one byte from (or not from) a set, where a ']'
// right after the '[' or '[!' is a member; an unclosed '[' is an ordinary byte. '\' and '/'
// match each other, in the pattern and in the name, and '\' is never an escape (entry names
// use it as their separator): "[*]" matches a literal '*'. Bytes compare exactly, letter
// case included.
bool MatchesPattern(const char* pattern, const char* name);
