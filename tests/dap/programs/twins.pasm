; twins.pasm: definitions written twice under one name, and without a
; name, as a compiler may write them: each list shows a name once, by its
; first definition, and none without a name. The first global definition
; is down's parameter n; down(3) recurses to down(1), each call with its
; own n and left. Function first begins at statement 0.
.explicit
.globals 50

.strings
    ""
    "health"
    "total"
    "down"
    "twins.pasm"
    "n"
    "left"
    "main"
    "IMMEDIATE"
.end

    DONE

.funcdef
.funcdef entry_statement=L1 name="down" source_file="twins.pasm" frame_start=45 frame_words=2 param_count=1 param_words=1
L1:
    SUB_F      #45, #48, #46
    IFNOT      #46, L5
    STORE_F    #46, #4
    CALL1      #44
L5:
    RETURN                              ; @bottom
.funcdef entry_statement=L6 name="main" source_file="twins.pasm" frame_start=48
L6:
    STORE_F    #49, #4
    CALL1      #44
    DONE
.funcdef entry_statement=0 name="first" source_file="twins.pasm"

.globaldef float #45 "n"
.globaldef float #46 "left"
.globaldef float #45 "left"
.globaldef field #42 "health"
.globaldef float #43 "total"
.globaldef float #49 "total"
.globaldef float #43 ""
.globaldef function #44 "down" = down
.globaldef function #47 "main" = main
.globaldef float #48 "IMMEDIATE" = 1
.globaldef float #49 "IMMEDIATE" = 3

.fielddef void #0 ""
.fielddef float #0 "health"
.fielddef float #0 "health"
.fielddef float #0 ""

.value #41 function main
