#pragma once
// The array function library in one include: element-wise arithmetic, reductions,
// logical and index operations, selection and block copies, conversion, matrix
// products, sorting and number-to-text.

#include "ArrayArithmetic.h"
#include "ArrayConvert.h"
#include "ArrayIndex.h"
#include "ArrayLogic.h"
#include "ArrayReduce.h"
#include "ArraySelect.h"
#include "MatrixFun.h"
#include "NumberText.h"
#include "Sort.h"
