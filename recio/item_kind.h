// The kinds of variables a read or write statement transfers.
#pragma once

enum class ItemKind { Int16, Int32, Real32, Real64, Text };
