// Resource ids of the dialog library's templates and controls.
#pragma once

#define IDD_CAMERA 101
#define IDD_MATRIX_CALCULATOR 129

// Camera dialog
#define IDC_POSITION_GROUP 1000
#define IDC_ORIENTATION_GROUP 1001
#define IDC_POSITION_ACTIVATED 1002
#define IDC_ORIENTATION_ACTIVATED 1003

// Matrix calculator: the grid, row by row (1020 ... 1023 is the first row)
#define IDC_GRID_11 1020
#define IDC_GRID_44 1035
#define IDC_ROTATE_GROUP 1057
#define IDC_APPLY 3
#define IDC_USECALCULATION 4

// Trackbars and their value labels, shared by both dialogs
#define IDC_TRANSFORM_X 1036
#define IDC_TRANSFORM_Y 1037
#define IDC_TRANSFORM_Z 1038
#define IDC_TRANSFORM_X_LABEL 1039
#define IDC_TRANSFORM_Y_LABEL 1040
#define IDC_TRANSFORM_Z_LABEL 1041
#define IDC_SCALING_X 1042
#define IDC_SCALING_Y 1043
#define IDC_SCALING_Z 1044
#define IDC_SCALING_X_LABEL 1045
#define IDC_SCALING_Y_LABEL 1046
#define IDC_SCALING_Z_LABEL 1047
#define IDC_ROTATION_X 1048
#define IDC_ROTATION_Y 1052
#define IDC_ROTATION_Z 1053
#define IDC_ROTATION_X_LABEL 1054
#define IDC_ROTATION_Y_LABEL 1055
#define IDC_ROTATION_Z_LABEL 1056
