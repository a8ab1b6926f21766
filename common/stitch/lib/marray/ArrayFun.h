#pragma once
// The array function library in one include: element-wise arithmetic, reductions,
// conversion, matrix products and sorting.

#include "ArrayArithmetic.h"
#include "ArrayConvert.h"
#include "ArrayReduce.h"
#include "MatrixFun.h"
#include "Sort.h"
