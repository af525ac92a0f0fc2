#!/usr/bin/python3
"""A textbook LR(0) construction of the first script language's grammar,
transcribed here on its own, as an oracle for the parser's state table.

Prints: states=<n> shift_reduce=<states with a complete item and a terminal
transition> reduce_reduce=<states with two complete items>."""

GRAMMAR = """
Script -> StatementList $end
StatementList -> Statement | StatementList Statement
Statement -> id ':=' Expression ';' | CallStatement ';' | DomainPrefix CallStatement ';'
           | IfStatement | ForLoop | IndicatorDefinition
NumberLiteral -> IntegerLiteral | IntegerLiteral '.' num
IntegerLiteral -> num | '-' num
Expression -> 'null' | Disjunction
Primary -> id | NumberLiteral | CallValue | DomainPrefix CallValue | '(' Disjunction ')' | str
         | id '[' Sum ']'
Term -> Primary | Term '*' Primary | Term '/' Primary
Sum -> Term | Sum '+' Term | Sum '-' Term
Comparison -> Sum | Comparison '<' Sum | Comparison '>' Sum | Comparison '<=' Sum | Comparison '>=' Sum
Equality -> Comparison | Comparison '=' Comparison | Comparison '<>' Comparison
Conjunction -> Equality | Conjunction 'and' Equality
Disjunction -> Conjunction | Disjunction 'or' Conjunction
ParenArguments -> '(' ')' | '(' ArgumentList ')'
ArgumentList -> PositionalArguments | NamedArguments
PositionalArguments -> Expression | PositionalArguments ',' Expression
NamedArguments -> id '=' Expression | NamedArguments ',' id '=' Expression
DomainPrefix -> id '::'
CallStatement -> id | num | id ArgumentList | id ParenArguments
CallValue -> id ParenArguments | id '.' id ParenArguments
IfStatement -> 'if' Expression 'then' Block | 'if' Expression 'then' Block 'else' Block
ForLoop -> 'for' ForRange 'do' Block | 'for' ForRange ForStep 'do' Block
ForRange -> id '=' Sum 'to' Sum
ForStep -> 'step' '=' Sum
Block -> Statement | 'begin' StatementList 'end'
IndicatorDefinition -> IndicatorHeader '[' raw ']'
IndicatorHeader -> 'indi' id
"""


def parse_grammar(text):
    rules = []  # (lhs, rhs tuple)
    lhs = None
    for line in text.strip().splitlines():
        line = line.strip()
        if '->' in line:
            lhs, line = [p.strip() for p in line.split('->', 1)]
        elif line.startswith('|'):
            line = line[1:]
        for alt in line.split('|'):
            if alt.strip():
                rules.append((lhs, tuple(alt.split())))
    return rules


def main():
    rules = parse_grammar(GRAMMAR)
    nonterminals = {lhs for lhs, _ in rules}

    def closure(items):
        result = set(items)
        work = list(items)
        while work:
            rule, dot = work.pop()
            rhs = rules[rule][1]
            if dot < len(rhs) and rhs[dot] in nonterminals:
                for i, (lhs, _) in enumerate(rules):
                    if lhs == rhs[dot] and (i, 0) not in result:
                        result.add((i, 0))
                        work.append((i, 0))
        return frozenset(result)

    start = closure({(0, 0)})
    states = {start: 0}
    order = [start]
    shift_reduce = reduce_reduce = 0
    i = 0
    while i < len(order):
        items = order[i]
        i += 1
        symbols = {rules[r][1][d] for r, d in items if d < len(rules[r][1])}
        for x in symbols:
            kernel = {(r, d + 1) for r, d in items if d < len(rules[r][1]) and rules[r][1][d] == x}
            target = closure(kernel)
            if target not in states:
                states[target] = len(order)
                order.append(target)
        complete = [1 for r, d in items if d == len(rules[r][1])]
        shifts = [x for x in symbols if x not in nonterminals]
        if complete and shifts:
            shift_reduce += 1
        if len(complete) > 1:
            reduce_reduce += 1
    print('states=%d shift_reduce=%d reduce_reduce=%d' % (len(order), shift_reduce, reduce_reduce))


main()
